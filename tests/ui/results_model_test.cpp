/*
 * Checks the two stages of a row's life in the model: Append stores it where RowAt and HeldRows
 * find it, and AnnounceHeldRows then makes it count in rowCount and sends the insert signal. Clear
 * must undo both stages, and SetResult must signal a change just for a row object that the model
 * holds. Signal spies stand in for a view.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/support/row_status.h"
#include "ui/results_model.h"

namespace {

RowRef MakeRow(std::uint32_t index, std::string path, std::string status) {
    auto row = std::make_shared<ResultRow>();
    row->index = index;
    row->path = std::move(path);
    row->result = ResultShownAs(status);
    return row;
}

// Rows belong to the model at once, but views hear of them in batches.
TEST(ResultsModelTest, AppendedRowsReachViewsInOneBatch) {
    ResultsModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        model.Append(MakeRow(i, "/f" + std::to_string(i) + ".exe", "OK"));
    }
    EXPECT_EQ(model.HeldRows(), 1000u);
    EXPECT_EQ(model.RowAt(999)->path, "/f999.exe");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(inserted.isEmpty());

    model.AnnounceHeldRows();
    EXPECT_EQ(model.rowCount(), 1000);
    // Asserted, since the next lines read the first emission. Its arguments are the parent, the
    // first row and the last row, so 1000 rows in one batch give 0 and 999.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 999);
    EXPECT_EQ(model.data(model.index(999, 0), Qt::DisplayRole), "/f999.exe");
    EXPECT_EQ(model.data(model.index(999, 1), Qt::DisplayRole), "OK");
}

TEST(ResultsModelTest, ClearDropsHeldAndShownRows) {
    ResultsModel model;
    model.Append(MakeRow(0, "/a.exe", "OK"));
    model.AnnounceHeldRows();
    // Left unannounced, so Clear meets one row of each kind.
    model.Append(MakeRow(1, "/b.exe", "OK"));
    model.Clear();
    EXPECT_EQ(model.HeldRows(), 0u);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.RowAt(0), nullptr);
    // A row that Clear had left pending would come back here.
    model.AnnounceHeldRows();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ResultsModelTest, NewStatusIsShownOnlyForRowsInTheList) {
    ResultsModel model;
    const RowRef shown = MakeRow(0, "/a.com", "COM virus");
    model.Append(shown);
    model.AnnounceHeldRows();
    // It shares index 0 with the shown row, so the index alone cannot tell the model which of the
    // two it holds.
    const RowRef stale = MakeRow(0, "/old.com", "COM virus");  // of a list since emptied
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.SetResult(stale, ResultShownAs("Вылечен"));
    EXPECT_EQ(StatusOf(*stale), "Вылечен");
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole), "COM virus");

    model.SetResult(shown, ResultShownAs("Неизлечим, удалён"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 1));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole), "Неизлечим, удалён");
}

}  // namespace
