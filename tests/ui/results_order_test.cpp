#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <string>
#include <vector>

#include "tests/support/row_status.h"
#include "ui/results_model.h"
#include "ui/results_order.h"

namespace {

class ResultsOrderTest : public ::testing::Test {
  protected:
    RowRef Add(std::string path, std::string status) {
        auto row = std::make_shared<ResultRow>();
        row->index = static_cast<std::uint32_t>(model.HeldRows());
        row->path = std::move(path);
        row->result = ResultShownAs(status);
        model.Append(row);
        return row;
    }
    // The paths in view order.
    std::vector<std::string> Shown() const {
        std::vector<std::string> paths;
        for (int i = 0; i < order.rowCount(); ++i) {
            paths.push_back(order.RowAt(order.index(i, 0))->path);
        }
        return paths;
    }

    ResultsModel model;
    ResultsOrder order{model};
};

TEST_F(ResultsOrderTest, SortsByEitherColumnBothWaysAndReturnsToWalkOrder) {
    Add("/b/x.exe", "OK");
    Add("/a/y.com", "COM virus");
    Add("/c.exe", "Ошибка доступа, пропущен");
    Add("/a/z.exe", "OK");
    Add("/d.exe", "Вылечен");
    Add("/e.exe", "Companion");
    model.AnnounceHeldRows();
    const std::vector<std::string> walk = Shown();

    order.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"/a/y.com", "/a/z.exe", "/b/x.exe", "/c.exe",
                                                 "/d.exe", "/e.exe"}));
    order.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"/e.exe", "/d.exe", "/c.exe", "/b/x.exe",
                                                 "/a/z.exe", "/a/y.com"}));
    // Infected first, then unreadable, dealt with, clean; equal statuses in walk order.
    order.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"/a/y.com", "/e.exe", "/c.exe", "/d.exe",
                                                 "/b/x.exe", "/a/z.exe"}));
    order.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"/b/x.exe", "/a/z.exe", "/d.exe", "/c.exe",
                                                 "/e.exe", "/a/y.com"}));
    order.sort(-1);
    EXPECT_EQ(Shown(), walk);
    // The view's cells show the rows in the view's order.
    order.sort(0);
    EXPECT_EQ(order.data(order.index(0, 0), Qt::DisplayRole), "/a/y.com");
    EXPECT_EQ(order.data(order.index(0, 1), Qt::DisplayRole), "COM virus");
}

TEST_F(ResultsOrderTest, RowsAppendedWhileSortedTakeTheirPlaces) {
    Add("/m.exe", "OK");
    Add("/c.exe", "OK");
    model.AnnounceHeldRows();
    order.sort(0, Qt::AscendingOrder);
    Add("/z.exe", "OK");
    Add("/a.exe", "OK");
    Add("/n.exe", "OK");
    model.AnnounceHeldRows();
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"/a.exe", "/c.exe", "/m.exe", "/n.exe", "/z.exe"}));
    // The rows stay in walk order underneath, where the scan and the cures find them.
    EXPECT_EQ(model.RowAt(2)->path, "/z.exe");
    // A new scan empties the list and keeps the sort.
    model.Clear();
    EXPECT_EQ(order.rowCount(), 0);
    Add("/y.exe", "OK");
    Add("/b.exe", "OK");
    model.AnnounceHeldRows();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"/b.exe", "/y.exe"}));
}

// The selection and the current row stay on their rows through a sort; a status that changes
// under a sort shows on its row, which stays where the user saw it.
TEST_F(ResultsOrderTest, RowsKeepTheirIdentityThroughSortsAndCures) {
    Add("/c.com", "COM virus");
    const RowRef infected = Add("/a.com", "COM virus");
    Add("/b.exe", "OK");
    model.AnnounceHeldRows();
    QItemSelectionModel selection(&order);
    selection.setCurrentIndex(order.index(1, 0),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    order.sort(0, Qt::AscendingOrder);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"/a.com", "/b.exe", "/c.com"}));
    EXPECT_EQ(selection.currentIndex().row(), 0);
    EXPECT_EQ(order.RowAt(selection.currentIndex()), infected);
    EXPECT_TRUE(selection.isRowSelected(0));
    EXPECT_FALSE(selection.isRowSelected(2));

    order.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(order.RowAt(selection.currentIndex()), infected);
    const int place = selection.currentIndex().row();
    model.SetResult(infected, ResultShownAs("Вылечен"));
    EXPECT_EQ(order.RowAt(order.index(place, 0)), infected);
    EXPECT_EQ(order.data(order.index(place, 1), Qt::DisplayRole), "Вылечен");
}

}  // namespace
