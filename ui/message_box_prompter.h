#pragma once

#include <QUrl>

#include "ui/prompter.h"

// The prompter of the running program: message boxes and the platform's folder dialog.
class MessageBoxPrompter : public Prompter {
  public:
    bool AskOkCancel(QWidget* owner, const QString& text, const QString& caption,
                     MessageIcon icon) override;
    void ShowNotice(QWidget* owner, const QString& text) override;
    std::optional<std::string> BrowseForFolder(QWidget* owner, const QString& title,
                                               const QString& startFolder) override;
};

// The folder dialog's answer as the scan takes it: an empty URL is a cancel, a URL that names
// no local file has no path.
std::optional<std::string> FolderChoice(const QUrl& url);
