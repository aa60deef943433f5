#include <gtest/gtest.h>

#include <QProgressBar>
#include <climits>

#include "scan/scan_report.h"
#include "ui/progress_display.h"

namespace {

constexpr int kStep = ProgressDisplay::kStepsPerFile;

TEST(ProgressDisplayTest, FollowsPlatformBarRules) {
    QProgressBar bar;
    ProgressDisplay progress(bar);

    progress.SetRange(0);  // an empty bar, not Qt's busy one
    progress.SetPos(0);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_GT(bar.maximum(), 0);
    EXPECT_EQ(bar.value(), 0);

    progress.SetRange(10);
    progress.SetPos(15);  // past the range: full
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(bar.maximum(), 10 * kStep);
    progress.SetPos(3);
    EXPECT_EQ(bar.value(), 3 * kStep);

    progress.SetRange(UINT32_MAX);
    EXPECT_EQ(bar.maximum(), INT_MAX);
    progress.SetPos(UINT32_MAX);
    EXPECT_EQ(bar.value(), INT_MAX);
}

TEST(ProgressDisplayTest, HeldPositionGivesWayToDirectOnes) {
    QProgressBar bar;
    ProgressDisplay progress(bar);
    progress.SetRange(100);
    progress.SetPos(0);

    progress.Hold(40);
    progress.Hold(41);
    EXPECT_EQ(bar.value(), 0);
    progress.ShowHeld();
    EXPECT_EQ(bar.value(), 41 * kStep);

    // A position set at once, such as the reset at a scan's end, is not undone by one that
    // was still held.
    progress.Hold(70);
    progress.SetPos(0);
    progress.ShowHeld();
    EXPECT_EQ(bar.value(), 0);
    progress.Hold(80);
    progress.SetRange(200);
    progress.ShowHeld();
    EXPECT_EQ(bar.value(), 0);
}

// Within a file that takes long to read, the bar moves between that file's position and the
// next; a range too large for the finer steps has one step a file.
TEST(ProgressDisplayTest, MovesWithinALongFile) {
    QProgressBar bar;
    ProgressDisplay progress(bar);
    progress.StartScan();
    progress.SetRange(4);
    progress.HoldWithin(2, kFileProgressParts / 2);  // the first file can be an archive
    progress.ShowHeld();
    EXPECT_EQ(bar.maximum(), 4 * kStep);
    EXPECT_EQ(bar.value(), 2 * kStep + kStep / 2);
    progress.Hold(3);
    progress.ShowHeld();
    EXPECT_EQ(bar.value(), 3 * kStep);

    progress.SetRange(INT_MAX / 2);
    progress.HoldWithin(1000, kFileProgressParts - 1);
    progress.ShowHeld();
    EXPECT_EQ(bar.maximum(), INT_MAX / 2);
    EXPECT_EQ(bar.value(), 1000);
}

// Until the first file, the bar is busy; at the end it says whether the scan finished or was
// stopped, and a new scan hides that again.
TEST(ProgressDisplayTest, BusyUntilTheFirstFileThenSaysHowTheScanEnded) {
    QProgressBar bar;
    ProgressDisplay progress(bar);
    const auto busy = [&] { return bar.minimum() == 0 && bar.maximum() == 0; };

    progress.StartScan();
    EXPECT_TRUE(busy());
    EXPECT_EQ(bar.accessibleDescription(), "Идёт проверка");
    progress.SetRange(7);
    progress.SetPos(0);
    EXPECT_TRUE(busy());
    progress.Hold(0);  // the first file's position
    progress.ShowHeld();
    EXPECT_EQ(bar.maximum(), 7 * kStep);
    EXPECT_EQ(bar.value(), 0);
    progress.EndScan(true);
    EXPECT_TRUE(bar.isTextVisible());
    EXPECT_EQ(bar.text(), "Проверка прервана");
    EXPECT_EQ(bar.accessibleDescription(), "Проверка прервана");

    // A walk that met no file ends with an empty bar, not a busy one.
    progress.StartScan();
    EXPECT_FALSE(bar.isTextVisible());
    progress.SetRange(0);
    progress.EndScan(false);
    EXPECT_FALSE(busy());
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.text(), "Проверка завершена");
    EXPECT_EQ(bar.accessibleDescription(), "Проверка завершена");
}

}  // namespace
