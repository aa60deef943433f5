#include "ui/message_box_prompter.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include "ui/file_urls.h"

// The questions and notices carry paths, and a file's name is the user's data, never markup:
// left to guess, a box would show a name such as "<h1>...</h1><a href=...>" as a heading and
// a link. Every box shows its text as plain text.

namespace {

// The current row of the owner's list on screen, or an empty rectangle: a question is asked
// about that row (the cure of a double-clicked file), and must not hide it.
QRect CurrentRowOnScreen(const QWidget* owner) {
    const auto* list = owner != nullptr ? owner->findChild<QAbstractItemView*>() : nullptr;
    if (list == nullptr || !list->isVisible() || !list->currentIndex().isValid()) {
        return {};
    }
    const QWidget& viewport = *list->viewport();
    QRect row = list->visualRect(list->currentIndex());
    row = QRect(0, row.top(), viewport.width(), row.height()).intersected(viewport.rect());
    return row.isEmpty() ? QRect() : QRect(viewport.mapToGlobal(row.topLeft()), row.size());
}

// Centred over its owner as usual, unless that hides `keepClear`: then just below it, or above
// it where the screen ends below.
void PlaceClearOf(QMessageBox& box, const QWidget& owner, const QRect& keepClear) {
    box.layout()->activate();
    // The frame is not known before the box is shown: a title bar's height stands in for it.
    const int frame = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const QSize size = box.sizeHint() + QSize(0, frame);
    const QRect ownerArea(owner.mapToGlobal(QPoint(0, 0)), owner.size());
    QRect area(QPoint(0, 0), size);
    area.moveCenter(ownerArea.center());
    if (!area.intersects(keepClear)) {
        return;
    }
    const QRect screen = owner.screen()->availableGeometry();
    if (keepClear.bottom() + 1 + size.height() <= screen.bottom()) {
        area.moveTop(keepClear.bottom() + 1);
    } else {
        area.moveBottom(keepClear.top() - 1);
    }
    box.move(area.topLeft());
}

}  // namespace

bool MessageBoxPrompter::AskOkCancel(QWidget* owner, const QString& text, const QString& caption,
                                     MessageIcon icon) {
    const QMessageBox::Icon boxIcon =
        icon == MessageIcon::Question ? QMessageBox::Question : QMessageBox::Warning;
    QMessageBox box(boxIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel, owner);
    box.setTextFormat(Qt::PlainText);
    if (const QRect row = CurrentRowOnScreen(owner); !row.isEmpty()) {
        PlaceClearOf(box, *owner, row);
    }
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
