#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_id.h"

// Control identifiers of the main window that the scan and the cures write to.
enum ControlId : int {
    IDC_RESULTS = 1000,
    IDC_PROGRESS = 1001,
    IDC_CHECK = 1002,
    IDC_ABOUT = 1003,
    IDC_CHECKED = 1004,
    IDC_INFECTED = 1005,
    IDC_CURED = 1006,
    IDC_DELETED = 1007,
    IDC_TIME = 1009,
};

// One row of the results list. Rows are only ever appended, so `index` stays its position
// until the list is emptied for the next scan.
struct ResultRow {
    std::uint32_t index = 0;
    std::string path;     // the file's full path, as the walk built it (the system's bytes)
    platform::FileId id;  // the file as the scan opened it
    std::string status;   // the status text (UTF-8)
};
using RowRef = std::shared_ptr<ResultRow>;

// Everything the scan sends to the window for one examined file, carried over in one hop:
// progress position, the new row with its status, the infected label (infected files only),
// the checked label; the window applies them in that order.
struct FileUpdate {
    std::uint32_t progressPos = 0;
    RowRef row;
    std::optional<std::uint32_t> infected;
    std::uint32_t checked = 0;
};

enum class MessageIcon { Question, Exclamation };

// The window as the scan, the worker and the cures see it. The worker calls it from its own
// thread; an implementation carries each call out before it returns (the worker waits).
class ScanWindow {
  public:
    virtual ~ScanWindow() = default;

    // Counter labels, shown as unsigned decimal numbers.
    virtual void SetDlgItemInt(ControlId id, std::uint32_t value) = 0;
    // The text of the Check button.
    virtual void SetDlgItemText(ControlId id, std::string_view text) = 0;

    virtual void SetProgressRange(std::uint32_t upper) = 0;  // lower limit 0
    virtual void SetProgressPos(std::uint32_t pos) = 0;

    virtual void DeleteAllItems() = 0;
    virtual void AddFileResult(const FileUpdate& update) = 0;
    // A folder below the chosen one that could not be listed: its own row, whose status is
    // final. No counter and no progress position changes.
    virtual void AddFolderResult(const RowRef& row) = 0;
    // The marked row, or null when no row is marked.
    virtual RowRef GetSelectionMark() = 0;
    virtual void SetItemStatus(const RowRef& row, std::string_view status) = 0;
    // The rows of the file `id` (the walk can list one file under several paths), at least all
    // those found infected, in list order.
    virtual std::vector<RowRef> RowsOfFile(const platform::FileId& id) = 0;

    // Scan timer 1 (1000 ms): each tick reaches OnTimer(1) on the interface thread.
    virtual void SetTimer() = 0;
    virtual void KillTimer() = 0;

    // A question with OK and Cancel, owned by the main window; true for OK.
    virtual bool AskOkCancel(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
    // The application message box with an OK button.
    virtual void ShowNotice(std::string_view text) = 0;
    // The folder browser: nullopt when cancelled, an empty string for a choice that has no
    // file-system path, otherwise the chosen folder's path.
    virtual std::optional<std::string> BrowseForFolder(std::string_view title) = 0;
};
