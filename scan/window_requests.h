#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scan/scan_report.h"

enum class MessageIcon { Question, Exclamation };

// What the window is asked by the Check button and the cure request, on the interface thread:
// the questions, the folder choice, the notices, the marked row, and an empty list for the
// next scan.
class WindowRequests {
  public:
    virtual ~WindowRequests() = default;

    // A question with OK and Cancel, owned by the main window; true for OK.
    virtual bool AskOkCancel(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
    // The application message box with an OK button.
    virtual void ShowNotice(std::string_view text) = 0;
    // The folder browser: nullopt when cancelled, an empty string for a choice that has no
    // file-system path, otherwise the chosen folder's path.
    virtual std::optional<std::string> BrowseForFolder(std::string_view title) = 0;
    // The marked row, or null when no row is marked.
    virtual RowRef GetSelectionMark() = 0;
    virtual void DeleteAllItems() = 0;
};
