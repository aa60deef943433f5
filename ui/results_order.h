#pragma once

#include <QAbstractProxyModel>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "scan/scan_report.h"

class ResultsModel;

// The order in which the results list shows its rows: the walk order, or sorted by a column.
// The rows themselves stay in walk order in the ResultsModel, where the scan and the cures find
// them; this proxy only maps view positions to walk positions.
//
// In walk order the mapping is the identity and costs nothing. Sorted, rows that the scan
// appends are merged into their places; a row whose status a cure rewrites keeps its place, so
// that the row under the pointer never changes under the user's hand (the next sort puts it
// where its new status belongs).
class ResultsOrder : public QAbstractProxyModel {
  public:
    explicit ResultsOrder(ResultsModel& results, QObject* parent = nullptr);

    // Sorts by `column` (0 path, 1 status), or returns to walk order for column -1. Rows that
    // compare equal keep their walk order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return column_; }
    Qt::SortOrder SortOrder() const { return order_; }

    // The row shown at `index` (a view index), or null.
    RowRef RowAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

  private:
    struct SortKey {
        int rank;
        std::string_view text;
        std::uint32_t walk;
    };

    bool Sorted() const { return column_ >= 0; }
    std::uint32_t WalkIndex(int position) const;
    SortKey KeyOf(std::uint32_t walk) const;
    bool Before(const SortKey& a, const SortKey& b) const;
    // Rebuilds positionOf_ from walkAt_.
    void Reposition();
    // Runs `change`, which reorders the rows, and keeps the views' persistent indexes
    // (selection, current row) on their rows.
    void Relayout(const std::function<void()>& change);

    void OnRowsAboutToBeInserted(int first, int last);
    void OnRowsInserted(int first, int last);
    void OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QList<int>& roles);

    ResultsModel& results_;
    int column_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    // When sorted: view position to walk position, and its inverse. Empty in walk order.
    std::vector<std::uint32_t> walkAt_;
    std::vector<std::uint32_t> positionOf_;
};
