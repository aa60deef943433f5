#include "ui/message_box_prompter.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/file_urls.h"

// The questions and notices carry paths, and a file's name is the user's data, never markup:
// left to guess, a box would show a name such as "<h1>...</h1><a href=...>" as a heading and
// a link. Every box shows its text as plain text.

bool MessageBoxPrompter::AskOkCancel(QWidget* owner, const QString& text, const QString& caption,
                                     MessageIcon icon) {
    const QMessageBox::Icon boxIcon =
        icon == MessageIcon::Question ? QMessageBox::Question : QMessageBox::Warning;
    QMessageBox box(boxIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel, owner);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
}

void MessageBoxPrompter::ShowNotice(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<std::string> MessageBoxPrompter::BrowseForFolder(QWidget* owner, const QString& title,
                                                               const QString& startFolder) {
    return FolderChoice(
        QFileDialog::getExistingDirectoryUrl(owner, title, QUrl::fromLocalFile(startFolder)));
}

std::optional<std::string> FolderChoice(const QUrl& url) {
    if (url.isEmpty()) {
        return std::nullopt;
    }
    return LocalPath(url).value_or(std::string());
}
