#pragma once

#include <QString>
#include <optional>
#include <string>

#include "scan/window_requests.h"

class QWidget;

// The questions, the notice and the folder browser of the main window, all modal to `owner`.
// Tests put scripted answers in its place.
class Prompter {
  public:
    virtual ~Prompter() = default;

    // OK and Cancel; true for OK.
    virtual bool AskOkCancel(QWidget* owner, const QString& text, const QString& caption,
                             MessageIcon icon) = 0;
    // The application message box: the application's name as caption, an OK button.
    virtual void ShowNotice(QWidget* owner, const QString& text) = 0;
    // Opens in `startFolder`. nullopt when cancelled, an empty string for a choice that has no
    // file-system path, otherwise the path's bytes in the system's encoding.
    virtual std::optional<std::string> BrowseForFolder(QWidget* owner, const QString& title,
                                                       const QString& startFolder) = 0;
};
