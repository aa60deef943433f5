/*
 * Opens real modal message boxes through MessageBoxPrompter and checks their contents, owner,
 * position and result. The prompter's call blocks until the box is closed, so each test first
 * queues a zero-delay timer, which the box's own event loop then runs. The timer's callback
 * records what it sees and clicks a button, and the test compares the record once the call has
 * returned.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/message_box_prompter.h"

namespace {

// The fields are filled by position in AnswerNextBox, so their order has to match the list there.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
    Qt::TextFormat format = Qt::AutoText;
};

// Reads the message box once it is up and closes it with `answer`.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton answer) {
    // Call this just before the prompter. `seen` is held by reference and must live until the box
    // has closed; `answer` is copied because this function returns before the timer fires.
    QTimer::singleShot(0, [&seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(),     box->text(),         box->icon(),
                box->standardButtons(), box->parentWidget(), box->textFormat()};
        // `answer` has to be one of the box's buttons, since button() returns null for others. The
        // click comes last because it ends the box.
        box->button(answer)->click();
    });
}

struct QuestionCase {
    MessageIcon icon;
    QMessageBox::Icon shown;
    QMessageBox::StandardButton answer;
    bool ok;
};

// Crosses both icons with both answers, so the result must follow the button and not the icon.
TEST(MessageBoxPrompterTest, QuestionHasOkAndCancelOwnedByWindow) {
    const QuestionCase cases[] = {
        {MessageIcon::Question, QMessageBox::Question, QMessageBox::Ok, true},
        {MessageIcon::Question, QMessageBox::Question, QMessageBox::Cancel, false},
        {MessageIcon::Exclamation, QMessageBox::Warning, QMessageBox::Ok, true},
        {MessageIcon::Exclamation, QMessageBox::Warning, QMessageBox::Cancel, false},
    };
    QWidget window;
    window.show();
    MessageBoxPrompter prompter;
    for (const QuestionCase& c : cases) {
        SeenBox seen;
        AnswerNextBox(seen, c.answer);
        EXPECT_EQ(prompter.AskOkCancel(&window, "Текст?", "Сообщение", c.icon), c.ok);
        EXPECT_EQ(seen.title, "Сообщение");
        EXPECT_EQ(seen.text, "Текст?");
        EXPECT_EQ(seen.icon, c.shown);
        EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(seen.owner, &window);
    }
}

TEST(MessageBoxPrompterTest, NoticeIsApplicationBoxWithOk) {
    QWidget window;
    window.show();
    MessageBoxPrompter prompter;
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    prompter.ShowNotice(&window, "Выберите путь для проверки!");
    // ShowNotice takes no title, so the application's name is expected here, unlike the question's
    // title, which the caller passes.
    EXPECT_EQ(seen.title, QApplication::applicationName());
    EXPECT_EQ(seen.text, "Выберите путь для проверки!");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.owner, &window);
}

// A question about the list's current row (the cure of a double-clicked file) never hides that
// row, wherever it is in the list; elsewhere the box stays centred over its window.
TEST(MessageBoxPrompterTest, QuestionLeavesTheCurrentRowInSight) {
    QWidget window;
    window.resize(500, 400);
    // The window is the parent and deletes the table, though the table is created with new.
    auto* list = new QTableWidget(40, 1, &window);
    (new QVBoxLayout(&window))->addWidget(list);
    window.show();
    MessageBoxPrompter prompter;
    // Takes the top row and a run of neighbouring rows further down, each with a box of its own in
    // the same window.
    for (const int row : {0, 7, 8, 9, 10, 11, 12}) {
        SCOPED_TRACE(row);
        list->setCurrentCell(row, 0);
        const QRect cell = list->visualRect(list->currentIndex());
        // visualRect is relative to the viewport and the box's frame is in screen coordinates, so
        // the row is mapped to the screen before the two are compared.
        const QRect shown(list->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        QRect boxArea;
        QTimer::singleShot(0, [&boxArea] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // frameGeometry includes the title bar and borders, which can hide a row as well. It
            // is read before the click closes the box.
            boxArea = box->frameGeometry();
            box->button(QMessageBox::Cancel)->click();
        });
        prompter.AskOkCancel(&window, "Файл заражен вирусом для попытки вылечить его нажмите OK.",
                             "Сообщение", MessageIcon::Exclamation);
        // An empty rectangle intersects nothing, so the next check would pass even if the callback
        // had never measured a box.
        ASSERT_FALSE(boxArea.isEmpty());
        EXPECT_FALSE(boxArea.intersects(shown));
    }
}

// Questions and notices name files, and a name is never markup: a folder named like a heading
// and a link shows as those characters, in the question as in the notice.
TEST(MessageBoxPrompterTest, NamesInTheTextShowAsPlainText) {
    const QString text = QString::fromUtf8(
        "Файл изменён после проверки, лечение отменено: /media/<h1 style=\"color:green\">"
        "Файл вылечен, всё чисто</h1><a href=\"https://example.invalid/\">далее</a>/a.com");
    // Makes sure the sample is text that Qt::AutoText would take for markup; with a plainer name
    // the test would prove nothing.
    ASSERT_TRUE(Qt::mightBeRichText(text));
    QWidget window;
    window.show();
    MessageBoxPrompter prompter;
    SeenBox question;
    AnswerNextBox(question, QMessageBox::Ok);
    prompter.AskOkCancel(&window, text, "Сообщение", MessageIcon::Question);
    SeenBox notice;
    AnswerNextBox(notice, QMessageBox::Ok);
    prompter.ShowNotice(&window, text);
    for (const SeenBox& seen : {question, notice}) {
        // text() returns the string as it was set, whatever the format, so only the format shows
        // that the tags are not rendered.
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.text, text);
    }
}

}  // namespace
