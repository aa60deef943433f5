/*
 * Drives the scan window through its real widgets, without running a scan: its first state, its
 * layout against the dialog template, and its keyboard handling. Controls are looked up by
 * template identifier, and key presses go to whichever widget has the focus, so the tests set or
 * check the focus before they press. A prompter in the fixture records the folder requests that
 * the window makes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "scan/scan_state.h"
#include "tests/ui/dialog_driver.h"
#include "ui/about_dlg.h"
#include "ui/dialog_templates.h"
#include "ui/dialog_units.h"
#include "ui/results_view.h"

namespace {

using testing_support::ControlText;
using testing_support::DialogFixture;

// Sends the key to the focused widget, as a keyboard would, so the caller must have put the focus
// in place. A failed assertion leaves just this helper, and the calling test runs on.
void PressKey(int key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, static_cast<Qt::Key>(key));
}

// A new fixture is built for each test, so each starts with a fresh window and an unused prompter.
class ScanDlgTest : public ::testing::Test, public DialogFixture {
  protected:
    QWidget* Control(int id) { return dlg.Controls().Find(id); }
    QPushButton* Button(int id) { return dlg.Controls().Find<QPushButton>(id); }
    void Press(int key) { PressKey(key); }
};

TEST_F(ScanDlgTest, FreshWindowIsIdleAndEmpty) {
    EXPECT_EQ(dlg.windowTitle(), "Talmoro");
    // The scan's report is in place as soon as the window exists, before any scan starts.
    EXPECT_NE(g_scan.report, nullptr);
    EXPECT_EQ(dlg.Results().rowCount(), 0);
    EXPECT_EQ(dlg.Results().headerData(0, Qt::Horizontal, Qt::DisplayRole), "Имя файла");
    EXPECT_EQ(dlg.Results().headerData(1, Qt::Horizontal, Qt::DisplayRole), "Результат");
    // The status column fits every status; the path column takes the rest.
    QHeaderView* header = dlg.List().horizontalHeader();
    EXPECT_EQ(header->sectionSize(1), dlg.List().StatusColumnWidth());
    // Together the two columns fill the viewport exactly, leaving neither a gap at the right nor a
    // part to scroll to.
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), dlg.List().viewport()->width());
    EXPECT_TRUE(dlg.List().showGrid());
    EXPECT_EQ(dlg.List().selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(dlg.List().selectionBehavior(), QAbstractItemView::SelectRows);
    for (int id : {IDC_CHECKED, IDC_INFECTED, IDC_CURED, IDC_DELETED, IDC_TIME}) {
        auto* label = dlg.Controls().Find<QLabel>(id);
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->text(), "0") << id;
        EXPECT_TRUE(label->alignment() & Qt::AlignRight) << id;
    }
    EXPECT_EQ(ControlText(dlg, IDC_CHECK), "Проверить...");
    EXPECT_EQ(ControlText(dlg, IDC_ABOUT), "О программе...");
    EXPECT_EQ(QApplication::focusWidget(), Button(IDC_CHECK));
    EXPECT_EQ(dlg.Controls().Find<QProgressBar>(IDC_PROGRESS)->value(), 0);
    EXPECT_FALSE(dlg.IsScanRunning());
}

TEST_F(ScanDlgTest, CaptionsStandLeftOfTheirNumbers) {
    // In template order: the captions share one identifier, so they can be matched to their
    // numbers by position alone.
    const std::vector<std::pair<QString, int>> rows = {
        {"Проверено:", IDC_CHECKED}, {"Инфицированных:", IDC_INFECTED}, {"Исцелено:", IDC_CURED},
        {"Удалено:", IDC_DELETED},   {"Время проверки:", IDC_TIME},
    };
    std::vector<QLabel*> captions;
    for (const RenderedControl& control : dlg.Controls().Controls()) {
        if (control.id == IDC_STATIC) {
            captions.push_back(qobject_cast<QLabel*>(control.widget));
        }
    }
    // The loop below indexes the captions by the rows, so the counts must agree first.
    ASSERT_EQ(captions.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(captions[i]->text(), rows[i].first);
        EXPECT_TRUE(captions[i]->alignment() & Qt::AlignLeft);
        const QWidget* number = Control(rows[i].second);
        EXPECT_EQ(captions[i]->y(), number->y()) << i;
        // A QRect's right() is its last pixel, x + width - 1. A caption at 10 that is 20 wide ends
        // at 29 and may touch a number at 30, but not overlap it.
        EXPECT_LT(captions[i]->geometry().right(), number->x()) << i;
    }
}

TEST_F(ScanDlgTest, WindowOpensAtTheTemplateSizeWhichIsItsSmallest) {
    EXPECT_EQ(dlg.size(), DialogUnits(dlg.font()).ToPixels(g_scanDialogTemplate.rect).size());
    EXPECT_EQ(dlg.minimumSize(), dlg.size());
    // Room to grow: the smallest size is fixed above, but the window is not locked to it.
    EXPECT_GT(dlg.maximumWidth(), dlg.width());
    const Qt::WindowFlags flags = dlg.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dlg.windowType(), Qt::Window);  // its own taskbar entry
    // Every size installed for the desktop, so a task switcher never scales up a small one.
    const QList<QSize> sizes = dlg.windowIcon().availableSizes();
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
}

// Edges that meet in the template meet on screen, and every control keeps its share of the
// window, whatever the font's size.
TEST_F(ScanDlgTest, GeometryFollowsTemplateProportions) {
    const int right = Control(IDC_ABOUT)->geometry().right();
    EXPECT_EQ(Control(IDC_PROGRESS)->geometry().right(), right);
    for (int id : {IDC_CHECKED, IDC_INFECTED, IDC_CURED, IDC_DELETED, IDC_TIME}) {
        EXPECT_EQ(Control(id)->geometry().right(), right) << id;
    }
    EXPECT_EQ(Control(IDC_RESULTS)->x(), Control(IDC_PROGRESS)->x());
    EXPECT_EQ(Control(IDC_CHECK)->y(), Control(IDC_RESULTS)->y());

    const QSize window = dlg.size();
    for (const ControlTemplate& control : g_scanDialogTemplate.controls) {
        if (control.id == IDC_STATIC) {
            continue;  // several; the ones with identifiers cover every column and row
        }
        const QRect actual = dlg.Controls().Find(control.id)->geometry();
        // The template's rectangle is 320 by 127 units, so a control at x = 80 in a window 640
        // pixels wide is expected at 160. One pixel is allowed for rounding.
        EXPECT_NEAR(actual.x(), control.rect.x * window.width() / 320.0, 1.0) << control.name;
        EXPECT_NEAR(actual.y(), control.rect.y * window.height() / 127.0, 1.0) << control.name;
        EXPECT_NEAR(actual.width(), control.rect.cx * window.width() / 320.0, 1.0) << control.name;
        EXPECT_NEAR(actual.height(), control.rect.cy * window.height() / 127.0, 1.0)
            << control.name;
    }
}

TEST(DialogUnitsTest, ScaleWithTheFont) {
    QFont small = QApplication::font();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(30);
    const QRect a = DialogUnits(small).ToPixels({0, 0, 320, 127});
    const QRect b = DialogUnits(large).ToPixels({0, 0, 320, 127});
    // Three times the font's pixel size should give about three times the rectangle. Font metrics
    // are rounded and need not scale exactly, hence the 5 percent.
    EXPECT_NEAR(b.width(), 3.0 * a.width(), 0.05 * b.width());
    EXPECT_NEAR(b.height(), 3.0 * a.height(), 0.05 * b.height());
    // Neighbouring rectangles share their edge, with no gap or overlap from rounding.
    const DialogUnits units(small);
    for (int x = 0; x < 40; ++x) {
        // With x = 5, the first rectangle ends at unit 8, where the second starts. The + 1 turns
        // the last pixel into the edge, and the 40 starting points try different roundings.
        EXPECT_EQ(units.ToPixels({x, 0, 3, 3}).right() + 1, units.ToPixels({x + 3, 0, 3, 3}).x());
    }
}

TEST_F(ScanDlgTest, TabCyclesCheckAboutList) {
    ASSERT_EQ(QApplication::focusWidget(), Button(IDC_CHECK));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Button(IDC_ABOUT));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &dlg.List());
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Button(IDC_CHECK));
    // Going back from the first stop must wrap round to the last.
    Press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &dlg.List());
}

// The list has no use of its own for Enter, so the key reaches the dialog and accepts it. On a
// focused button it presses that button instead, as the tests below show.
TEST_F(ScanDlgTest, EnterOnListClosesAsOk) {
    dlg.List().setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &dlg.List());
    Press(Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Builds its own fixture for each pass, because Escape closes the window and the second pass needs
// an open one. The first pass leaves the focus where a fresh window puts it.
TEST(ScanDlgKeysTest, EscapeClosesAsCancel) {
    for (bool onList : {false, true}) {
        DialogFixture fixture;
        if (onList) {
            fixture.dlg.List().setFocus();
        }
        PressKey(Qt::Key_Escape);
        EXPECT_FALSE(fixture.dlg.isVisible()) << onList;
        EXPECT_EQ(fixture.dlg.result(), QDialog::Rejected) << onList;
    }
}

TEST_F(ScanDlgTest, EnterOnCheckPressesItAndKeepsWindowOpen) {
    // Qt has separate codes for the main Enter key and the one on the keypad.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        Press(key);
    }
    // One title for each key. No folder was queued in the prompter, so both requests end as
    // cancelled.
    EXPECT_EQ(prompter.browseTitles, (std::vector<QString>{"Выберите каталог для проверки",
                                                           "Выберите каталог для проверки"}));
    EXPECT_EQ(prompter.browseOwner, &dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(ControlText(dlg, IDC_CHECK), "Проверить...");  // cancelled: nothing changed
}

TEST_F(ScanDlgTest, EnterOnAboutOpensAboutBox) {
    Button(IDC_ABOUT)->setFocus();
    QString title;
    QString credit;
    bool okIsDefault = false;
    // Queued before the key press, because the press does not return until the modal box closes.
    // The box's own event loop runs this step, which reads the box and then closes it; the results
    // are kept in locals to be checked afterwards.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        // A failure here leaves just the lambda. The locals then keep their starting values, which
        // the checks below also reject.
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        credit = about->findChild<QLabel*>()->text();
        okIsDefault = about->findChild<QPushButton*>("IDOK")->isDefault();
        QTest::keyClick(about, Qt::Key_Return);  // OK is the default button
    });
    Press(Qt::Key_Return);
    EXPECT_EQ(title, "О программе...");
    EXPECT_FALSE(credit.isEmpty());
    EXPECT_TRUE(okIsDefault);
    // The box is gone and the scan window is still open: Enter closed the box alone.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dlg.isVisible());
}

}  // namespace
