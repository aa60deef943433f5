// The window from the keyboard and for assistive tools: what keeps a stray key from losing the
// results, the menu key, F3 and the focus, mnemonics, sorting without a mouse, and the names a
// screen reader reads.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

#include "tests/support/temp_dir.h"
#include "tests/ui/dialog_driver.h"
#include "ui/dialog_templates.h"
#include "ui/results_view.h"

namespace {

using testing_support::AddRows;
using testing_support::DialogFixture;
using testing_support::ShownPaths;

const QString kCloseQuestion = "Закрыть окно? Список результатов проверки будет потерян.";

class WindowKeysTest : public ::testing::Test, public DialogFixture {
  protected:
    ResultsView& List() { return dlg.List(); }
    QPushButton* Button(int id) { return dlg.Controls().Find<QPushButton>(id); }
    // A key pressed where the window's focus is: a closed menu leaves the window inactive for
    // a moment on some platforms, with no focus widget of the application's.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = dlg.focusWidget() != nullptr ? dlg.focusWidget() : &dlg;
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    }
    void FocusRow(int row) {
        List().setFocus();
        List().setCurrentIndex(dlg.Order().index(row, 0));
    }
    // Runs `act` on the context menu once it is up (it must close the menu), while `open`
    // opens it; false when no menu came up.
    bool WithMenu(const std::function<void()>& open, const std::function<void(QMenu&)>& act) {
        bool seen = false;
        QTimer answer;
        answer.setInterval(1);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* menu = qobject_cast<QMenu*>(widget);
                    menu != nullptr && menu->isVisible() && menu->parentWidget() == &List()) {
                    answer.stop();
                    seen = true;
                    act(*menu);
                    return;
                }
            }
        });
        answer.start();
        open();
        return seen;
    }
    // The entry of `menu` that reads `text` on screen.
    static QAction* Entry(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (testing_support::WithoutMnemonic(action->text()) == text) {
                return action;
            }
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }
};

// While the list holds rows, Escape asks first, wherever the focus is; Cancel keeps the window
// and its rows, OK closes it as Escape did before.
TEST_F(WindowKeysTest, EscapeAsksBeforeTheResultsAreLost) {
    AddRows(dlg, {{"/a.exe", "OK"}});
    for (QWidget* focus :
         {static_cast<QWidget*>(Button(IDC_CHECK)), static_cast<QWidget*>(&List())}) {
        focus->setFocus();
        Key(Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
    }
    ASSERT_EQ(prompter.questions.size(), 2u);
    EXPECT_EQ(prompter.questions[0].text, kCloseQuestion);
    EXPECT_EQ(prompter.questions[0].icon, MessageIcon::Question);
    EXPECT_EQ(prompter.questions[0].owner, &dlg);
    EXPECT_EQ(dlg.Order().rowCount(), 1);

    prompter.QueueAnswer(true);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// The title bar's close (and Alt+F4, which the window manager turns into the same close) is a
// deliberate act: it closes at once, rows or not.
TEST_F(WindowKeysTest, CloseFromTheTitleBarAsksNothing) {
    AddRows(dlg, {{"/a.exe", "OK"}});
    EXPECT_TRUE(dlg.close());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(prompter.questions.empty());
}

// The three ways a results list used to be lost: a right click beside the rows then Escape,
// Shift+F10 then Escape, a double click on a clean row then Enter "to confirm".
TEST_F(WindowKeysTest, StraySequencesKeepTheResults) {
    AddRows(dlg, {{"/clean.exe", "OK"}, {"/game.com", "COM virus"}});
    const QPoint below =
        List().visualRect(dlg.Order().index(1, 0)).center() + QPoint(0, 5 * List().rowHeight(1));
    testing_support::ChooseFromContextMenu(dlg, below, {});
    Key(Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());

    FocusRow(0);
    EXPECT_TRUE(WithMenu([&] { Key(Qt::Key_F10, Qt::ShiftModifier); },
                         [](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_Escape); }));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());

    testing_support::DoubleClickRow(dlg, 0);
    Key(Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    // Only the two Escapes asked, and both were cancelled.
    ASSERT_EQ(prompter.questions.size(), 2u);
    EXPECT_EQ(prompter.questions[1].text, kCloseQuestion);
    EXPECT_EQ(dlg.Order().rowCount(), 2);
}

// Enter in the list is the keyboard's double click: on an infected row it asks the cure
// question about that row; on any other it does nothing. An empty list still closes on Enter.
TEST_F(WindowKeysTest, EnterInTheListAsksTheCureOfTheCurrentRow) {
    AddRows(dlg, {{"/clean.exe", "OK"}, {"/game.com", "COM virus"}});
    FocusRow(0);
    Key(Qt::Key_Return);
    EXPECT_TRUE(prompter.questions.empty());

    FocusRow(1);
    Key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0].text,
              "Файл заражен вирусом для попытки вылечить его нажмите OK.\nФайл: /game.com");
    EXPECT_TRUE(dlg.isVisible());
}

// Shift+F10, like the menu key, opens the marked row's menu; its default entry cures.
TEST_F(WindowKeysTest, ShiftF10OpensTheRowMenu) {
    AddRows(dlg, {{"/clean.exe", "OK"}, {"/game.com", "COM virus"}});
    Key(Qt::Key_F3);
    ASSERT_EQ(QApplication::focusWidget(), &List());
    QStringList offered;
    EXPECT_TRUE(WithMenu([&] { Key(Qt::Key_F10, Qt::ShiftModifier); },
                         [&](QMenu& menu) {
                             for (QAction* action : menu.actions()) {
                                 offered.push_back(action->text());
                             }
                             menu.setActiveAction(menu.defaultAction());
                             QTest::keyClick(&menu, Qt::Key_Return);
                         }));
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered.front(), "&Вылечить...");
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_TRUE(prompter.questions[0].text.endsWith("Файл: /game.com"));

    // Every entry of the menu has a mnemonic of its own.
    std::set<QChar> letters;
    int entries = 0;
    for (const QString& text : offered) {
        if (text.isEmpty()) {
            continue;  // a separator
        }
        ++entries;
        const qsizetype marker = text.indexOf(u'&');
        ASSERT_GE(marker, 0) << text.toStdString();
        letters.insert(text.at(marker + 1).toLower());
    }
    EXPECT_EQ(letters.size(), static_cast<std::size_t>(entries));
}

// The buttons have mnemonics of their own, and Alt with the letter presses the button.
TEST_F(WindowKeysTest, ButtonsHaveMnemonics) {
    EXPECT_EQ(Button(IDC_CHECK)->text(), "&Проверить...");
    EXPECT_EQ(Button(IDC_ABOUT)->text(), "О п&рограмме...");
    QTest::sendKeyEvent(QTest::Click, &dlg, static_cast<Qt::Key>(QChar(u'П').unicode()),
                        QStringLiteral("п"), Qt::AltModifier);
    // A mnemonic presses its button as a click shown on screen, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompter.browseTitles.empty(); }, 5000));
}

// The window opens with its focus drawn on the first button, before any Tab.
TEST_F(WindowKeysTest, TheInitialFocusIsDrawn) {
    QStyleOptionButton option;
    option.initFrom(Button(IDC_CHECK));
    EXPECT_TRUE(option.state & QStyle::State_HasFocus);
    EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
}

// The menu's "Упорядочить" sorts as a click on the heading does, and returns to the walk's
// order.
TEST_F(WindowKeysTest, TheMenuSortsWithoutTheMouse) {
    AddRows(dlg, {{"/b.exe", "OK"}, {"/a.exe", "COM virus"}, {"/c.exe", "OK"}});
    auto sortBy = [&](const QString& entry) {
        List().setFocus();
        List().setCurrentIndex({});
        EXPECT_TRUE(WithMenu([&] { Key(Qt::Key_F10, Qt::ShiftModifier); },
                             [&](QMenu& menu) {
                                 if (QAction* sort = Entry(menu, "Упорядочить")) {
                                     if (QAction* chosen = Entry(*sort->menu(), entry)) {
                                         chosen->trigger();
                                     }
                                 }
                                 menu.close();
                             }));
        return ShownPaths(dlg);
    };
    using Paths = std::vector<std::string>;
    EXPECT_EQ(sortBy("По имени файла"), (Paths{"/a.exe", "/b.exe", "/c.exe"}));
    EXPECT_TRUE(List().horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(sortBy("По имени файла"), (Paths{"/c.exe", "/b.exe", "/a.exe"}));
    EXPECT_EQ(sortBy("По результату").front(), "/a.exe");
    EXPECT_EQ(sortBy("В порядке проверки"), (Paths{"/b.exe", "/a.exe", "/c.exe"}));
    EXPECT_FALSE(List().horizontalHeader()->isSortIndicatorShown());
}

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// A screen reader finds the list and the progress bar by name, reads each counter with its
// caption, and learns from the bar's description that a scan has ended.
TEST_F(WindowKeysTest, ScreenReadersGetNamesAndTheEndOfTheScan) {
    EXPECT_EQ(AccessibleName(&List()), "Результаты проверки");
    EXPECT_FALSE(List().accessibleDescription().isEmpty());
    auto* progress = dlg.Controls().Find<QProgressBar>(IDC_PROGRESS);
    EXPECT_EQ(AccessibleName(progress), "Ход проверки");
    const std::vector<std::pair<int, QString>> counters = {
        {IDC_CHECKED, "Проверено:"}, {IDC_INFECTED, "Инфицированных:"}, {IDC_CURED, "Исцелено:"},
        {IDC_DELETED, "Удалено:"},   {IDC_TIME, "Время проверки:"},
    };
    for (const auto& [id, caption] : counters) {
        QWidget* number = dlg.Controls().Find(id);
        EXPECT_EQ(AccessibleName(number), caption + " 0") << id;
        bool labelled = false;
        for (QLabel* label : dlg.findChildren<QLabel*>()) {
            labelled = labelled || (label->buddy() == number && label->text() == caption);
        }
        EXPECT_TRUE(labelled) << id;
    }

    testing_support::TempDir tree;
    tree.Write("a.exe", "MZ clean");
    tree.Write("b.com", testing_support::InfectedSample(0));
    testing_support::StartScan(*this, tree.str());
    testing_support::WaitForScanEnd(dlg);
    EXPECT_EQ(AccessibleName(dlg.Controls().Find(IDC_CHECKED)), "Проверено: 2");
    EXPECT_EQ(AccessibleName(dlg.Controls().Find(IDC_INFECTED)), "Инфицированных: 1");
    EXPECT_EQ(progress->accessibleDescription(), "Проверка завершена");
}

}  // namespace
