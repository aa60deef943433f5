// The results list and the window around it as a user meets them on a real tree: resizing,
// long paths, sorting, F3, copying, the context menu, the keys, the font size, and folders
// handed over on the command line or dropped on the window.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <filesystem>
#include <map>

#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "tests/support/row_status.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/dialog_driver.h"
#include "ui/dialog_templates.h"
#include "ui/dialog_units.h"
#include "ui/results_view.h"
#include "ui/scan_app.h"
#include "ui/template_renderer.h"

namespace {

using testing_support::AddRows;
using testing_support::ChooseFromContextMenu;
using testing_support::DialogFixture;
using testing_support::ShownPaths;
using testing_support::TempDir;
using testing_support::WaitForScanEnd;

using Rows = std::vector<std::pair<std::string, std::string>>;

const std::string kLongPath =
    "/home/user/.wine/drive_c/Program Files/Some Vendor/Some Product/Version 2/bin/plugins/"
    "codecs/video/legacy/installer.exe";

// What a tooltip shows of `tip`: like Qt's tooltip, it reads text that looks like markup as
// markup; the zero width spaces where a line may break show nothing.
QString ShownTooltip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText().remove(QChar(0x200B));
}

class ResultsListTest : public ::testing::Test, public DialogFixture {
  protected:
    ResultsView& List() { return dlg.List(); }
    QHeaderView& Header() { return *dlg.List().horizontalHeader(); }
    QWidget* Control(int id) { return dlg.Controls().Find(id); }
    void ClickHeading(int column) {
        QTest::mouseClick(
            Header().viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(Header().sectionViewportPosition(column) + 10, Header().height() / 2));
    }
    int CurrentRow() { return List().currentIndex().row(); }
    // The text of the tooltip shown for the point `at` of the list, as it reads on the screen.
    QString TooltipAt(QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, List().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(List().viewport(), &help);
        const QString shown = ShownTooltip(QToolTip::text());
        QToolTip::hideText();
        return shown;
    }
    QPoint RowCenter(int row) { return List().visualRect(dlg.Order().index(row, 0)).center(); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
};

// The list takes what the window grows by; the buttons and counters keep their distance to
// the right edge, the progress bar to the bottom; the path column takes the list's new width.
TEST_F(ResultsListTest, ResizingGrowsTheListAndKeepsTheRestAtTheEdges) {
    const QSize before = dlg.size();
    std::map<int, QRect> was;
    std::vector<QRect> all;
    for (const RenderedControl& control : dlg.Controls().Controls()) {
        was[control.id] = control.widget->geometry();
        all.push_back(control.widget->geometry());
    }
    const int statusWidth = Header().sectionSize(1);

    dlg.resize(before + QSize(300, 200));
    EXPECT_EQ(Control(IDC_RESULTS)->geometry(), was[IDC_RESULTS].adjusted(0, 0, 300, 200));
    EXPECT_EQ(Control(IDC_PROGRESS)->geometry(), was[IDC_PROGRESS].adjusted(0, 200, 300, 200));
    for (int id :
         {IDC_CHECK, IDC_ABOUT, IDC_CHECKED, IDC_INFECTED, IDC_CURED, IDC_DELETED, IDC_TIME}) {
        EXPECT_EQ(Control(id)->geometry(), was[id].translated(300, 0)) << id;
    }
    const std::vector<RenderedControl>& controls = dlg.Controls().Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].id == IDC_STATIC) {
            EXPECT_EQ(controls[i].widget->geometry(), all[i].translated(300, 0)) << i;
        }
    }
    EXPECT_EQ(Header().sectionSize(1), statusWidth);
    EXPECT_EQ(Header().sectionSize(0) + statusWidth, List().viewport()->width());

    // Never smaller than the template; back at it, everything is where the template has it.
    dlg.resize(QSize(100, 50));
    EXPECT_EQ(dlg.size(), before);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i].widget->geometry(), all[i]) << i;
    }
}

// Long paths lose their middle, not the file's name, and show whole in a tooltip; the longest
// status fits its column.
TEST_F(ResultsListTest, LongPathsAreElidedInTheMiddleWithTheWholePathAsTooltip) {
    AddRows(dlg, {{kLongPath, "Ошибка доступа, пропущен"}});
    EXPECT_EQ(List().textElideMode(), Qt::ElideMiddle);
    const QRect cell = List().visualRect(dlg.Order().index(0, 0));
    ASSERT_LT(cell.width(),
              List().fontMetrics().horizontalAdvance(QString::fromStdString(kLongPath)));
    EXPECT_EQ(TooltipAt(cell.center()), QString::fromStdString(kLongPath));

    const int status = List().fontMetrics().horizontalAdvance("Ошибка доступа, пропущен");
    EXPECT_GE(Header().sectionSize(1), status + 4);
    EXPECT_GE(Header().sectionSize(1), Header().fontMetrics().horizontalAdvance("Результат"));
}

// A name is data: a path whose folders read as a heading and a link is shown in the tooltip as
// those characters, spaces and all.
TEST_F(ResultsListTest, TooltipShowsAPathThatLooksLikeMarkupAsItIs) {
    const std::string path =
        "/media/<h1 style=\"color:green\">Файл вылечен,   всё чисто</h1><a "
        "href=\"https://example.invalid/\">далее</a> & more/a.exe";
    AddRows(dlg, {{path, "OK"}});
    EXPECT_EQ(TooltipAt(List().visualRect(dlg.Order().index(0, 0)).center()),
              QString::fromStdString(path));
}

// Names are data: what would reorder, cut or drive the line is shown escaped, a DOS name in
// CP866, the tooltip the same; "Копировать путь" copies what pastes back into a shell as the
// file's bytes, and the folder the desktop opens is the real one.
TEST_F(ResultsListTest, NamesAreShownEscapedAndCopiedAsTheirBytes) {
    AddRows(dlg, {{"/rlo-\u202Etxt.com", "COM virus"},
                  {"/dos/\x88\x83\x90\x80/GAME.EXE", "OK"},
                  {"/a\nb\x1b.exe", "OK"}});
    const QString shown[] = {"/rlo-\\342\\200\\256txt.com", "/dos/ИГРА/GAME.EXE",
                             "/a\\nb\\033.exe"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(dlg.Order().data(dlg.Order().index(row, 0), Qt::DisplayRole), shown[row]);
        EXPECT_EQ(TooltipAt(RowCenter(row)), shown[row]);
    }

    ChooseFromContextMenu(dlg, RowCenter(1), "Копировать путь");
    EXPECT_EQ(QApplication::clipboard()->text(), "$'/dos/\\210\\203\\220\\200/GAME.EXE'");
    ChooseFromContextMenu(dlg, RowCenter(2), "Копировать путь");
    EXPECT_EQ(QApplication::clipboard()->text(), "$'/a\\nb\\033.exe'");
    ChooseFromContextMenu(dlg, RowCenter(1), "Открыть папку с файлом");
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0].toString(QUrl::FullyEncoded), "file:///dos/%88%83%90%80");
}

// The tooltip of a path of thousands of bytes wraps on the screen instead of running off it.
TEST_F(ResultsListTest, TooltipOfAVeryLongPathStaysOnTheScreen) {
    std::string path;
    while (path.size() < 4800) {
        path += "/" + std::string(60, 'n') + " folder";
    }
    path += "/game.exe";
    AddRows(dlg, {{path, "OK"}});
    const QPoint at = RowCenter(0);
    QHelpEvent help(QEvent::ToolTip, at, List().viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(List().viewport(), &help);
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            tip = widget;
        }
    }
    ASSERT_NE(tip, nullptr);
    const QRect screen = List().screen()->availableGeometry();
    EXPECT_LE(tip->width(), screen.width());
    EXPECT_GT(tip->height(), 3 * tip->fontMetrics().height());
    QToolTip::hideText();
}

// Headings sort; a second click reverses, a third returns to walk order. The selection stays
// on its rows, and rows that arrive meanwhile take their places.
TEST_F(ResultsListTest, HeadingClicksCycleAscendingDescendingAndWalkOrder) {
    AddRows(dlg, {{"/b.exe", "OK"}, {"/a.com", "COM virus"}, {"/c.exe", "OK"}});
    List().selectionModel()->setCurrentIndex(
        dlg.Order().index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    ClickHeading(0);
    EXPECT_EQ(ShownPaths(dlg), (std::vector<std::string>{"/a.com", "/b.exe", "/c.exe"}));
    EXPECT_EQ(Header().sortIndicatorSection(), 0);
    EXPECT_EQ(Header().sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(List().MarkedRow()->path, "/c.exe");
    EXPECT_EQ(List().selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(List().selectionModel()->isRowSelected(2));

    ClickHeading(0);
    EXPECT_EQ(ShownPaths(dlg), (std::vector<std::string>{"/c.exe", "/b.exe", "/a.com"}));
    EXPECT_EQ(Header().sortIndicatorOrder(), Qt::DescendingOrder);
    AddRows(dlg, {{"/d.exe", "OK"}, {"/0.exe", "OK"}});
    EXPECT_EQ(ShownPaths(dlg),
              (std::vector<std::string>{"/d.exe", "/c.exe", "/b.exe", "/a.com", "/0.exe"}));

    ClickHeading(0);
    EXPECT_EQ(ShownPaths(dlg),
              (std::vector<std::string>{"/b.exe", "/a.com", "/c.exe", "/d.exe", "/0.exe"}));
    EXPECT_FALSE(Header().isSortIndicatorShown());
    EXPECT_EQ(List().MarkedRow()->path, "/c.exe");

    ClickHeading(1);
    EXPECT_EQ(ShownPaths(dlg).front(), "/a.com");
    ClickHeading(0);  // another column starts ascending
    EXPECT_EQ(ShownPaths(dlg).front(), "/0.exe");
    EXPECT_EQ(Header().sortIndicatorOrder(), Qt::AscendingOrder);
}

// F3 and Shift+F3 go round the rows that still need a look, in the list's order, wherever the
// focus is, and take the focus to the list: Enter and the menu key then act on the row found.
// Cured and deleted rows are passed over; when nothing is left, a notice says so.
TEST_F(ResultsListTest, F3FindsTheNextRowThatNeedsALook) {
    AddRows(dlg, {{"/0.exe", "OK"},
                  {"/1.com", "COM virus"},
                  {"/2.exe", "OK"},
                  {"/3.exe", "Ошибка доступа, пропущен"},
                  {"/4.exe", "OK"}});
    ASSERT_EQ(QApplication::focusWidget(), Control(IDC_CHECK));
    Key(Qt::Key_F3);
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &List());
    Key(Qt::Key_F3);
    EXPECT_EQ(CurrentRow(), 3);
    Key(Qt::Key_F3);
    EXPECT_EQ(CurrentRow(), 1);
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(CurrentRow(), 3);
    EXPECT_EQ(List().selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(List().selectionModel()->isRowSelected(3));

    ClickHeading(0);
    ClickHeading(0);  // descending: /4, /3, /2, /1, /0
    List().setCurrentIndex(dlg.Order().index(0, 0));
    Key(Qt::Key_F3);
    EXPECT_EQ(List().MarkedRow()->path, "/3.exe");
    Key(Qt::Key_F3);
    EXPECT_EQ(List().MarkedRow()->path, "/1.com");

    AddRows(dlg, {{"/5.exe", "COM virus"}});
    dlg.Results().SetResult(dlg.Results().RowAt(1), ResultShownAs("Вылечен"));
    dlg.Results().SetResult(dlg.Results().RowAt(3), ResultShownAs("OK"));
    Key(Qt::Key_F3);
    EXPECT_EQ(List().MarkedRow()->path, "/5.exe");
    EXPECT_TRUE(prompter.notices.empty());

    dlg.Results().SetResult(dlg.Results().RowAt(5), ResultShownAs("Неизлечим, удалён"));
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(List().MarkedRow()->path, "/5.exe");  // stays where it was
    ASSERT_EQ(prompter.notices.size(), 1u);
    EXPECT_EQ(prompter.notices[0], "В списке нет больше файлов с вирусами или ошибками доступа.");
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(ResultsListTest, CtrlCCopiesTheSelectedRowsInTheListsOrder) {
    AddRows(dlg, {{"/b.exe", "OK"}, {"/a b/c.com", "COM virus"}, {"/c.exe", "Вылечен"}});
    ClickHeading(0);  // /a b/c.com, /b.exe, /c.exe
    List().setFocus();
    List().selectionModel()->select(dlg.Order().index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    List().selectionModel()->select(dlg.Order().index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::clipboard()->clear();
    Key(Qt::Key_C, Qt::ControlModifier);
    // The path quoted as "Копировать путь" quotes it.
    EXPECT_EQ(QApplication::clipboard()->text(), "'/a b/c.com'\tCOM virus\n/c.exe\tВылечен\n");
}

// A member of an archive shows its path inside each archive, in its cell and its copied line;
// "Копировать путь" and the folder stay the archive file's, which is a real one.
TEST_F(ResultsListTest, AMemberRowShowsItsPathInsideTheArchive) {
    AddRows(dlg, {{"/games/GAMES.ZIP", "COM virus"}});
    dlg.Results().RowAt(0)->members = {"DISKS/A.ZIP", "GAME.COM"};
    const QString shown = "/games/GAMES.ZIP//DISKS/A.ZIP//GAME.COM";
    EXPECT_EQ(dlg.Order().index(0, 0).data().toString(), shown);
    List().setFocus();
    List().selectAll();
    QApplication::clipboard()->clear();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), shown + "\tCOM virus\n");
}

// A row that could not be examined says why: in its status's tooltip, and in the copied line.
TEST_F(ResultsListTest, ARowThatCouldNotBeReadSaysWhy) {
    AddRows(dlg, {{"/a.exe", "OK"}, {"/b.exe", "Ошибка доступа, пропущен"}});
    const RowRef unread = dlg.Results().RowAt(1);
    dlg.Results().SetResult(unread, RowResult::Unchecked({NotCheckedReason::Permission, EACCES}));
    const QString why = QString::fromUtf8("Нет прав на чтение (") + strerror(EACCES) + ")";
    EXPECT_EQ(dlg.Order().index(1, 1).data(Qt::ToolTipRole).toString(), why);
    EXPECT_FALSE(dlg.Order().index(0, 1).data(Qt::ToolTipRole).isValid());

    List().setFocus();
    List().selectAll();
    QApplication::clipboard()->clear();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "/a.exe\tOK\n/b.exe\tОшибка доступа, пропущен\t" + why + "\n");
}

// The context menu acts on the row under the pointer: the cure only on an infected row,
// copying its path, and its folder opened through the desktop; beside the rows, only the order.
TEST_F(ResultsListTest, ContextMenuOffersWhatFitsTheRowUnderThePointer) {
    AddRows(dlg, {{"/games/old/game.com", "COM virus"}, {"/top.exe", "OK"}, {"/x/y.exe", "OK"}});
    const QString cure = "Вылечить...";
    const QString copyPath = "Копировать путь";
    const QString copyRows = "Копировать строки";
    const QString openFolder = "Открыть папку с файлом";

    const QString sort = "Упорядочить";

    EXPECT_EQ(ChooseFromContextMenu(dlg, RowCenter(0), {}),
              (QStringList{cure, copyPath, copyRows, openFolder, sort}));
    EXPECT_EQ(List().MarkedRow()->path, "/games/old/game.com");
    EXPECT_EQ(ChooseFromContextMenu(dlg, RowCenter(1), {}),
              (QStringList{copyPath, copyRows, openFolder, sort}));
    EXPECT_EQ(List().MarkedRow()->path, "/top.exe");
    EXPECT_TRUE(List().selectionModel()->isRowSelected(1));
    EXPECT_FALSE(List().selectionModel()->isRowSelected(0));
    const QPoint below = RowCenter(2) + QPoint(0, 5 * List().rowHeight(2));
    EXPECT_EQ(ChooseFromContextMenu(dlg, below, {}), QStringList{sort});

    ChooseFromContextMenu(dlg, RowCenter(0), copyPath);
    EXPECT_EQ(QApplication::clipboard()->text(), "/games/old/game.com");
    ChooseFromContextMenu(dlg, RowCenter(0), openFolder);
    ChooseFromContextMenu(dlg, RowCenter(1), openFolder);
    EXPECT_EQ(desktop.opened, (std::vector<QUrl>{QUrl("file:///games/old"), QUrl("file:///")}));
    EXPECT_TRUE(prompter.notices.empty());

    desktop.succeed = false;
    ChooseFromContextMenu(dlg, RowCenter(2), openFolder);
    EXPECT_EQ(desktop.opened.back(), QUrl("file:///x"));
    ASSERT_EQ(prompter.notices.size(), 1u);
    EXPECT_TRUE(prompter.notices[0].contains("/x")) << prompter.notices[0].toStdString();
    EXPECT_TRUE(prompter.questions.empty());
}

// Home and End go to the first and last row, not to the first and last column; nothing
// scrolls sideways.
TEST_F(ResultsListTest, HomeAndEndGoToTheFirstAndLastRow) {
    Rows rows;
    for (int i = 0; i < 60; ++i) {
        rows.emplace_back(kLongPath + std::to_string(i), "OK");
    }
    AddRows(dlg, rows);
    List().setFocus();
    List().setCurrentIndex(dlg.Order().index(10, 1));
    Key(Qt::Key_End);
    EXPECT_EQ(List().currentIndex(), dlg.Order().index(59, 0));
    Key(Qt::Key_Home);
    EXPECT_EQ(List().currentIndex(), dlg.Order().index(0, 0));
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(List().currentIndex(), dlg.Order().index(59, 0));
    Key(Qt::Key_Left);
    Key(Qt::Key_Right);
    EXPECT_EQ(List().currentIndex(), dlg.Order().index(59, 0));
    EXPECT_EQ(List().horizontalScrollBar()->value(), 0);
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(List().selectionModel()->selectedRows().size(), 60);
    Key(Qt::Key_PageDown);
    EXPECT_GT(CurrentRow(), 0);
    EXPECT_EQ(List().currentIndex().column(), 0);
}

// The browser opens in the home folder, then in the folder chosen last.
TEST_F(ResultsListTest, FolderBrowserStartsAtHomeThenAtTheLastChoice) {
    TempDir tree;
    testing_support::ClickCheck(dlg);  // cancelled
    testing_support::StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    testing_support::ClickCheck(dlg);
    EXPECT_EQ(prompter.browseStarts,
              (std::vector<QString>{QDir::homePath(), QDir::homePath(), tree.path().c_str()}));
}

class DesktopFont {
  public:
    explicit DesktopFont(qreal points) {
        QFont font = saved_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(saved_); }

  private:
    const QFont saved_ = QApplication::font();
};

// The window follows a desktop font larger than the template's 8 points, and the whole layout
// grows with it: every caption still fits its control.
TEST(WindowFontTest, LargerDesktopFontScalesTheWholeWindow) {
    QSize small;
    {
        DesktopFont font(6);
        DialogFixture fixture;
        EXPECT_EQ(fixture.dlg.font().pointSizeF(), 8);
        small = fixture.dlg.size();
    }
    DesktopFont font(16);
    DialogFixture fixture;
    EXPECT_EQ(fixture.dlg.font().pointSizeF(), 16);
    EXPECT_NEAR(fixture.dlg.width(), 2.0 * small.width(), 0.1 * fixture.dlg.width());
    EXPECT_NEAR(fixture.dlg.height(), 2.0 * small.height(), 0.1 * fixture.dlg.height());
    for (const RenderedControl& control : fixture.dlg.Controls().Controls()) {
        if (qobject_cast<QLabel*>(control.widget) || qobject_cast<QPushButton*>(control.widget)) {
            EXPECT_LE(control.widget->sizeHint().width(), control.widget->width())
                << control.widget->objectName().toStdString();
        }
    }
    ResultsView& list = fixture.dlg.List();
    EXPECT_GE(list.verticalHeader()->defaultSectionSize(), list.fontMetrics().height());
    EXPECT_GE(list.horizontalHeader()->sectionSize(1),
              list.fontMetrics().horizontalAdvance("Ошибка доступа, пропущен"));
}

// At the desktop sizes people use, the longest status fits its column as the style lays it out,
// in fractions of a pixel, within the cell's margins: it is never shortened to an ellipsis.
TEST(WindowFontTest, LongestStatusFitsItsColumnAtEverySize) {
    for (const qreal points : {8.0, 9.0, 9.5, 10.0, 10.5, 11.0, 12.0, 14.0, 16.0}) {
        DesktopFont font(points);
        DialogFixture fixture;
        ResultsView& list = fixture.dlg.List();
        const int textMargin =
            list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
        const int room = list.horizontalHeader()->sectionSize(1) - 1 - 2 * textMargin;
        EXPECT_LE(QFontMetricsF(list.font()).horizontalAdvance("Ошибка доступа, пропущен"), room)
            << points;
    }
}

// A caption takes the width its text needs when the font is wider than the template's: its
// colon is never cut.
TEST(WindowFontTest, CaptionGrowsToItsText) {
    const ControlTemplate controls[] = {
        {ControlKind::StaticText,
         IDC_STATIC,
         "IDC_STATIC",
         "Время проверки:",
         {7, 7, 20, 8},
         kGroup},
        {ControlKind::StaticText, IDC_TIME, "IDC_TIME", "0", {40, 7, 30, 8}, kAlignRight},
    };
    const DialogTemplate narrow = {1, "narrow", {0, 0, 80, 30}, 0, "MS Sans Serif", 8, controls};
    QDialog dialog;
    const RenderedDialog rendered = RenderTemplate(dialog, narrow);
    const auto* caption = qobject_cast<QLabel*>(rendered.Controls()[0].widget);
    ASSERT_NE(caption, nullptr);
    EXPECT_GE(caption->width(), caption->sizeHint().width());
    EXPECT_EQ(rendered.Find(IDC_TIME)->geometry(),
              DialogUnits(dialog.font()).ToPixels(controls[1].rect));
}

TEST(FolderArgumentTest, BecomesAnAbsoluteFolderWithoutDotParts) {
    const std::string cwd = std::filesystem::current_path().string();
    const std::pair<std::string, std::string> cases[] = {
        {"/home/user/games", "/home/user/games"},
        {"/home/user/games/", "/home/user/games"},
        {"/home//user/./games/.", "/home/user/games"},
        {"/", "/"},
        {"//", "/"},
        {".", cwd},
        {"./games", cwd + "/games"},
        {"../games", cwd + "/../games"},
        {"caf\xC3\xA9 \xFF", cwd + "/caf\xC3\xA9 \xFF"},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(AbsoluteFolder(given), expected) << given;
    }
}

TEST(FolderArgumentTest, MoreThanOneArgumentIsRefused) {
    CScanApp app;
    char name[] = "talmoro";
    char first[] = "/a";
    char second[] = "/b";
    char* one[] = {name, first, nullptr};
    char* two[] = {name, first, second, nullptr};
    char* none[] = {name, nullptr};
    EXPECT_TRUE(app.ParseCommandLine(1, none));
    EXPECT_TRUE(app.ParseCommandLine(2, one));
    EXPECT_FALSE(app.ParseCommandLine(3, two));
}

// Help and the version are printed, wherever they stand, and no window opens; anything else is
// left to the window.
TEST(FolderArgumentTest, HelpAndVersionArePrintedWithoutAWindow) {
    struct Case {
        std::vector<std::string> args;
        bool answered;
        const char* starts;
    };
    const Case cases[] = {
        {{"--help"}, true, "usage: talmoro [FOLDER]\n"},
        {{"-h"}, true, "usage: talmoro [FOLDER]\n"},
        {{"/games", "--help"}, true, "usage: talmoro [FOLDER]\n"},
        {{"--version"}, true, "talmoro "},
        {{"/games"}, false, ""},
        {{"./-h"}, false, ""},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "talmoro");
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        ASSERT_NE(out, nullptr);
        const bool answered = PrintInfoOption(static_cast<int>(args.size()), argv.data(), out);
        std::fclose(out);
        const std::string printed(text, size);
        std::free(text);
        EXPECT_EQ(answered, c.answered) << args.back();
        EXPECT_EQ(printed.rfind(c.starts, 0), 0u) << printed;
        EXPECT_EQ(printed.empty(), !c.answered) << printed;
    }
}

// The folder of the command line is scanned as soon as the window shows, without the browser;
// a path that is no folder gets the notice instead.
TEST(FolderHandOverTest, FolderGivenAtStartIsScannedAtOnce) {
    TempDir tree;
    tree.Write("sub/hello.com", testing_support::InfectedSample(0));
    tree.Write("clean.exe", "MZ clean");
    testing_support::ScriptedPrompter prompter;
    testing_support::RecordingDesktop desktop;
    CScanDlg dlg(&prompter, &desktop);
    dlg.ScanOnOpen(tree.str());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Results().HeldRows() == 2; }, 10000));
    WaitForScanEnd(dlg);
    EXPECT_EQ(
        testing_support::SortedRows(dlg),
        (Rows{{tree.str() + "/clean.exe", "OK"}, {tree.str() + "/sub/hello.com", "COM virus"}}));
    EXPECT_TRUE(prompter.browseTitles.empty());
    // The folder counts as the last one chosen.
    testing_support::ClickCheck(dlg);
    EXPECT_EQ(prompter.browseStarts, (std::vector<QString>{tree.path().c_str()}));

    for (const std::string& bad : {tree.str() + "/clean.exe", tree.str() + "/missing"}) {
        CScanDlg other(&prompter, &desktop);
        other.ScanOnOpen(bad);
        other.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.notices.empty(); }, 5000)) << bad;
        EXPECT_EQ(prompter.notices.back(),
                  "Выберите путь для проверки!\nЭто не папка: " + QString::fromStdString(bad));
        EXPECT_FALSE(other.IsScanRunning());
        prompter.notices.clear();
    }
}

// A folder dropped on the idle window is scanned, and the drop is answered as a copy whatever
// the source proposes: a source that honours Move would remove the original. While a scan
// runs, and for anything but one local folder, the drop is refused with a notice that says why.
TEST(FolderHandOverTest, DroppedFolderIsCopiedAndScannedAndARefusalSaysWhy) {
    TempDir tree;
    tree.Write("a.exe", "MZ clean");
    DialogFixture fixture;
    CScanDlg& dlg = fixture.dlg;
    struct Answer {
        bool entered;
        bool dropped;
        Qt::DropAction action;
    };
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(QPoint(5, 5), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(&dlg, &enter);
        Answer answer{enter.isAccepted(), false, enter.dropAction()};
        if (enter.isAccepted()) {
            QDropEvent dropped(QPointF(5, 5), offered, &mime, Qt::LeftButton, Qt::NoModifier);
            dropped.setDropAction(Qt::MoveAction);
            dropped.setAccepted(false);
            QCoreApplication::sendEvent(&dlg, &dropped);
            answer.dropped = dropped.isAccepted();
            answer.action = dropped.dropAction();
        }
        return answer;
    };
    const QUrl folder = QUrl::fromLocalFile(tree.path().c_str());
    const QString oneFolder =
        "Перетащите на окно одну папку этого компьютера: она будет проверена.";
    for (const QList<QUrl>& refused :
         {QList<QUrl>{QUrl::fromLocalFile((tree.path() / "a.exe").c_str())},
          QList<QUrl>{folder, folder}, QList<QUrl>{QUrl("smb://server/share")}}) {
        const Answer answer = drop(refused);
        EXPECT_TRUE(answer.entered);
        EXPECT_FALSE(answer.dropped);
        EXPECT_EQ(answer.action, Qt::IgnoreAction);
    }
    EXPECT_EQ(fixture.prompter.notices, (std::vector<QString>(3, oneFolder)));
    EXPECT_FALSE(dlg.IsScanRunning());

    // A scan held at its first update is still running when the next folder comes.
    g_scan.hold.Hold();
    const Answer first = drop({folder});
    EXPECT_TRUE(first.dropped);
    EXPECT_EQ(first.action, Qt::CopyAction);
    EXPECT_TRUE(dlg.IsScanRunning());
    EXPECT_FALSE(drop({folder}).dropped);
    EXPECT_EQ(fixture.prompter.notices.back(),
              "Идёт проверка. Перетащите папку, когда проверка закончится или будет остановлена.");
    g_scan.hold.Release();
    WaitForScanEnd(dlg);
    EXPECT_EQ(testing_support::HeldRows(dlg), (Rows{{tree.str() + "/a.exe", "OK"}}));
    EXPECT_TRUE(fixture.prompter.browseTitles.empty());
}

}  // namespace
