#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_result.h"
#include "platform/file_id.h"
#include "platform/file_stamp.h"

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

// How the scan reached a file and what its content was then: a cure reaches that very file
// again the same way, and tells it from one that has taken its place or changed since.
struct FileOrigin {
    platform::FileStamp stamp;  // the file's size and times when the scan opened it
    platform::FileId folder;    // the folder it was found in
    // The bytes at the start of the path that name the folder the user chose (with its
    // separator); below it the scan entered no link unless it followed links.
    std::uint32_t rootLength = 0;
};

// Where a row stands: what the scan found in its file, and what a cure made of it since.
enum class RowOutcome : std::uint8_t {
    Clean,     // "OK"
    Infected,  // the virus's name
    NotChecked,  // "Ошибка доступа, пропущен": the file or folder could not be examined
    Cured,       // "Вылечен"
    Deleted,     // "Неизлечим, удалён"
    CureFailed,  // "Ошибка доступа, пропущен": a cure could not finish
};

// A row's state as a value; the front ends turn it into their text.
struct RowResult {
    RowOutcome outcome = RowOutcome::Clean;
    int virus = -1;  // Infected, and the states a cure leaves: the virus the scan found
    NotChecked why;  // NotChecked: the reason

    static RowResult Infected(int virus) { return {RowOutcome::Infected, virus, {}}; }
    static RowResult Unchecked(NotChecked why) { return {RowOutcome::NotChecked, -1, why}; }
    // The row of a file's scan result.
    static RowResult Of(const ScanResult& scan);
    bool operator==(const RowResult&) const = default;
};

// One row of the results list. Rows are only ever appended, so `index` stays its position
// until the list is emptied for the next scan.
struct ResultRow {
    std::uint32_t index = 0;
    std::string path;  // the file's full path, as the walk built it (the system's bytes)
    // For a member of an archive (`path` is the archive file): its path inside each archive,
    // from the outermost in, as the archive stores it. Empty for a file.
    std::vector<std::string> members;
    platform::FileId id;  // the file as the scan opened it
    FileOrigin origin;
    RowResult result;
};
using RowRef = std::shared_ptr<ResultRow>;

// Everything the scan sends for one examined file, carried over in one hop: progress position,
// the new row with its result, the infected label (infected files only), the checked label;
// a window applies them in that order.
struct FileUpdate {
    std::uint32_t progressPos = 0;
    RowRef row;
    std::optional<std::uint32_t> infected;
    std::uint32_t checked = 0;
};

// How a cure that was asked for ended for a row.
enum class CureOutcome {
    Cured,    // the program is back: "Вылечен"
    Deleted,  // nothing was left to restore, the file is gone: "Неизлечим, удалён"
    AccessError,  // the cure could not finish: "Ошибка доступа, пропущен"
    Unchanged,    // the cure did nothing; the row keeps its status
};

// The state a row in state `before` takes when its cure ends with `outcome`.
RowResult AfterCure(const RowResult& before, CureOutcome outcome);

// How finely AddFileProgress divides a file.
constexpr std::uint32_t kFileProgressParts = 256;

// What a scan and a cure report: the rows, the counters, the progress, the Check button and
// the scan timer. The worker calls it from its own thread, the cures from the interface thread;
// an implementation has taken each call in before it returns.
class ScanReport {
  public:
    virtual ~ScanReport() = default;

    // Counter labels, shown as unsigned decimal numbers.
    virtual void SetDlgItemInt(ControlId id, std::uint32_t value) = 0;
    // The text of the Check button.
    virtual void SetDlgItemText(ControlId id, std::string_view text) = 0;

    virtual void SetProgressRange(std::uint32_t upper) = 0;  // lower limit 0
    virtual void SetProgressPos(std::uint32_t pos) = 0;

    virtual void AddFileResult(const FileUpdate& update) = 0;
    // A file that takes long to read (an archive, which may hold gigabytes) is `part` of
    // kFileProgressParts through, at progress position `pos`: where the bar may stand between
    // that file's rows. Told in order with them, only when the part grows; by default not shown.
    virtual void AddFileProgress(std::uint32_t /*pos*/, std::uint32_t /*part*/) {}
    // A folder below the chosen one that could not be listed: its own row, whose status is
    // final. No counter and no progress position changes.
    virtual void AddFolderResult(const RowRef& row) = 0;
    // The same for an archive, or a member of one, that could not be checked (unreadable,
    // encrypted, past a limit): it counts as no examined file. By default it is shown as a
    // folder's row is.
    virtual void AddUncheckedResult(const RowRef& row) { AddFolderResult(row); }
    // A cure of `row`'s file has ended: the row takes the status of `outcome`, or keeps its own
    // (Unchanged). `notice` is empty, or one line for the user: why the file was left alone
    // (Unchanged), or what did not go as it should on the way to the outcome.
    virtual void SetItemStatus(const RowRef& row, CureOutcome outcome, std::string_view notice) = 0;
    // The walk has gone into `folder` (the path's bytes), in either pass: where a long walk that
    // meets no candidate is, for a window to show. Called from the worker at every folder it
    // enters, and in the counting pass from the threads that share the walk with it, so it must
    // cost next to nothing and take calls from several threads at once; it is not held by the
    // Stop question. By default nothing is shown.
    virtual void EnterFolder(std::string_view /*folder*/) {}

    // Scan timer 1 (1000 ms): each tick reaches OnTimer(1) on the interface thread.
    virtual void SetTimer() = 0;
    virtual void KillTimer() = 0;
};
