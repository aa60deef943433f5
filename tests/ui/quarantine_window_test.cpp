// The window's cures move what they delete into the quarantine, and its list's context menu
// opens the quarantine, which gives files back and empties.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "samples/dos_samples.h"
#include "scan/scan_state.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/dialog_driver.h"
#include "ui/quarantine_dlg.h"
#include "ui/results_view.h"

namespace {

using testing_support::ChooseFromContextMenu;
using testing_support::DialogFixture;
using testing_support::TempDir;

const QString kEntry = "Карантин...";

// The window's scan has its quarantine before the window opens, and none once it is closed.
struct WithQuarantine {
    // Members are initialized before this body runs, so store already holds its path.
    WithQuarantine() { g_scan.quarantine = store; }
    ~WithQuarantine() { g_scan.quarantine.reset(); }

    // Must stay declared before store, whose initializer reads the folder's path.
    TempDir tree;
    std::string store = tree.str() + "/quarantine";
};

// The order of the bases matters: WithQuarantine is constructed before DialogFixture and destroyed
// after it, so g_scan.quarantine is set before the window is built and reset only when the window
// is gone.
class QuarantineWindowTest : public ::testing::Test, public WithQuarantine, public DialogFixture {
  protected:
    // Scans the tree and cures each infected row, answering OK.
    void CureAll() {
        testing_support::StartScan(*this, tree.str());
        testing_support::WaitForScanEnd(dlg);
        for (int row = 0; row < dlg.Order().rowCount(); ++row) {
            // Queued before the double click, because the question comes up while the click is
            // handled. The trees scanned here hold only infected files, so each answer is used up
            // and none is left for a later question.
            prompter.QueueAnswer(true);
            testing_support::DoubleClickRow(dlg, row);
        }
    }
    std::vector<QString> PathsListed(QuarantineDlg& quarantine) const {
        std::vector<QString> paths;
        for (int i = 0; i < quarantine.List().topLevelItemCount(); ++i) {
            // Column 2 holds the path the file was deleted from; column 1 holds the virus name.
            paths.push_back(quarantine.List().topLevelItem(i)->text(2));
        }
        return paths;
    }
    // Restoring needs a current row: until one is chosen the button is disabled, and click() on a
    // disabled button does nothing.
    void Select(QuarantineDlg& quarantine, int row) {
        quarantine.List().setCurrentItem(quarantine.List().topLevelItem(row));
    }
};

TEST_F(QuarantineWindowTest, TheContextMenuOpensTheQuarantineOnARowAndBesideTheRows) {
    testing_support::AddRows(dlg, {{"/a.com", "OK"}});
    const QPoint onRow = dlg.List().visualRect(dlg.Order().index(0, 0)).center();
    const QStringList offered = ChooseFromContextMenu(dlg, onRow, {});
    EXPECT_EQ(offered.back(), kEntry) << offered.join(", ").toStdString();

    bool opened = false;
    QTimer closer;
    closer.setInterval(1);
    // The quarantine opens while ChooseFromContextMenu is still running, so the test can't close
    // it in its next statement. The timer looks for it every millisecond from the event loop and
    // rejects it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* quarantine = qobject_cast<QuarantineDlg*>(widget);
                quarantine && quarantine->isVisible()) {
                opened = true;
                // Stopped before the reject, so that the timer does not fire again for a dialog
                // that is closing.
                closer.stop();
                quarantine->reject();
            }
        }
    });
    closer.start();
    // The list has one row, so a point five row heights under its centre lies beside the rows.
    const QPoint below = onRow + QPoint(0, 5 * dlg.List().rowHeight(0));
    EXPECT_EQ(ChooseFromContextMenu(dlg, below, kEntry).back(), kEntry);
    EXPECT_TRUE(opened);
}

TEST_F(QuarantineWindowTest, ACuredDeletionCanBeRestoredButNeverOverAnotherFile) {
    const std::vector<std::uint8_t> editor = samples::OverwrittenProgram(1);
    tree.Write("editor.com", editor);
    CureAll();
    ASSERT_FALSE(std::filesystem::exists(tree.path() / "editor.com"));
    EXPECT_EQ(testing_support::ControlText(dlg, IDC_DELETED), "1");

    // Built after the cure, so that its list already has the deleted file. It is never shown; the
    // test clicks its buttons directly.
    QuarantineDlg quarantine(store, prompter, &dlg);
    ASSERT_EQ(PathsListed(quarantine),
              std::vector<QString>{QString::fromStdString(tree.str()) + "/editor.com"});
    EXPECT_EQ(quarantine.List().topLevelItem(0)->text(1), "Overwrite 1");
    EXPECT_FALSE(quarantine.RestoreButton().isEnabled());

    // Another file now takes the old place, so the restore must end in a notice and keep the entry
    // in the quarantine.
    tree.Write("editor.com", "newer");
    Select(quarantine, 0);
    quarantine.RestoreButton().click();
    ASSERT_EQ(prompter.notices.size(), 1u);
    EXPECT_TRUE(prompter.notices[0].startsWith("На прежнем месте уже есть файл"))
        << prompter.notices[0].toStdString();
    EXPECT_EQ(PathsListed(quarantine).size(), 1u);

    // With the place free again the same entry goes back byte for byte and leaves the list, and
    // the count of notices stays at 1.
    std::filesystem::remove(tree.path() / "editor.com");
    Select(quarantine, 0);
    quarantine.RestoreButton().click();
    EXPECT_EQ(testing_support::ReadBytes(tree.path() / "editor.com"), editor);
    EXPECT_TRUE(PathsListed(quarantine).empty());
    EXPECT_EQ(prompter.notices.size(), 1u);
}

TEST_F(QuarantineWindowTest, PurgeEmptiesTheQuarantineOnlyOnceTheUserAgrees) {
    tree.Write("editor.com", samples::OverwrittenProgram(1));
    tree.Write("notes.exe", samples::OverwrittenProgram(2));
    CureAll();
    QuarantineDlg quarantine(store, prompter, &dlg);
    ASSERT_EQ(PathsListed(quarantine).size(), 2u);

    // The cures have asked questions too, so the purge's own question is counted from here.
    const std::size_t asked = prompter.questions.size();
    // No answer is queued for this click, which counts as a refusal: one more question, and both
    // entries stay.
    quarantine.PurgeButton().click();
    EXPECT_EQ(prompter.questions.size(), asked + 1);
    EXPECT_EQ(PathsListed(quarantine).size(), 2u);

    prompter.QueueAnswer(true);
    quarantine.PurgeButton().click();
    EXPECT_TRUE(PathsListed(quarantine).empty());
    // The store's folder is checked as well as the list, since the files themselves must be gone.
    EXPECT_TRUE(testing_support::Listing(store).empty());
    EXPECT_FALSE(quarantine.PurgeButton().isEnabled());
}

}  // namespace
