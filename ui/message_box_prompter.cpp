#include "ui/message_box_prompter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

bool MessageBoxPrompter::AskOkCancel(QWidget* owner, const QString& text, const QString& caption,
                                     MessageIcon icon) {
    const QMessageBox::Icon boxIcon =
        icon == MessageIcon::Question ? QMessageBox::Question : QMessageBox::Warning;
    QMessageBox box(boxIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel, owner);
    return box.exec() == QMessageBox::Ok;
}

void MessageBoxPrompter::ShowNotice(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, owner);
    box.exec();
}

std::optional<std::string> MessageBoxPrompter::BrowseForFolder(QWidget* owner,
                                                               const QString& title) {
    return FolderChoice(QFileDialog::getExistingDirectoryUrl(owner, title));
}

std::optional<std::string> FolderChoice(const QUrl& url) {
    if (url.isEmpty()) {
        return std::nullopt;
    }
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
        return std::string();
    }
    return QFile::encodeName(url.toLocalFile()).toStdString();
}
