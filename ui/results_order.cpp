/*
 * Maps view positions to walk positions and back, without moving the rows themselves. In walk
 * order both maps are empty and numbers pass straight through; sorted, walkAt_ and positionOf_
 * must stay exact inverses, so a change to the first is followed by Reposition(). Sorting and
 * merging run inside Relayout(), which carries persistent indexes across the change. The source's
 * signals drive the rest: inserted rows are passed on or merged, changed cells are translated to
 * their shown places, and a reset empties the maps.
 */
#include "ui/results_order.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "scan/status_text.h"
#include "ui/results_model.h"

namespace {

// Statuses sort by what they mean to the user: infected files first, then the files that could
// not be read, then the ones dealt with, then the clean ones; alike statuses by their text.
int StatusRank(RowOutcome outcome) {
    switch (outcome) {
        case RowOutcome::Infected:
            return 0;
        case RowOutcome::NotChecked:
        case RowOutcome::CureFailed:
            return 1;
        case RowOutcome::Deleted:
            return 2;
        case RowOutcome::Cured:
            return 3;
        case RowOutcome::Clean:
            break;
    }
    return 4;
}

}  // namespace

ResultsOrder::ResultsOrder(ResultsModel& results, QObject* parent)
    : QAbstractProxyModel(parent), results_(results) {
    QAbstractProxyModel::setSourceModel(&results);
    connect(
        &results, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex&, int first, int last) { OnRowsAboutToBeInserted(first, last); });
    connect(&results, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { OnRowsInserted(first, last); });
    connect(&results, &QAbstractItemModel::dataChanged, this, &ResultsOrder::OnDataChanged);
    connect(&results, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { beginResetModel(); });
    connect(&results, &QAbstractItemModel::modelReset, this, [this] {
        // Only the maps go: column_ and order_ stay, so rows that arrive after a reset are merged
        // in the same sort.
        walkAt_.clear();
        positionOf_.clear();
        endResetModel();
    });
}

RowRef ResultsOrder::RowAt(const QModelIndex& index) const {
    // The row check comes before WalkIndex(), which reads walkAt_ unchecked.
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) {
        return nullptr;
    }
    return results_.RowAt(WalkIndex(index.row()));
}

std::uint32_t ResultsOrder::WalkIndex(int position) const {
    return Sorted() ? walkAt_[static_cast<std::size_t>(position)]
                    : static_cast<std::uint32_t>(position);
}

QModelIndex ResultsOrder::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex ResultsOrder::parent(const QModelIndex&) const {
    return {};
}

int ResultsOrder::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // Sorted, only rows already in walkAt_ count: the source announces new rows before they have a
    // place here.
    return Sorted() ? static_cast<int>(walkAt_.size()) : results_.rowCount();
}

int ResultsOrder::columnCount(const QModelIndex& parent) const {
    return results_.columnCount(parent);
}

QModelIndex ResultsOrder::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid()) {
        return {};
    }
    return results_.index(static_cast<int>(WalkIndex(proxyIndex.row())), proxyIndex.column());
}

QModelIndex ResultsOrder::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) {
        return {};
    }
    const auto walk = static_cast<std::size_t>(sourceIndex.row());
    // A source row that has not been given a place yet has no index here.
    if (Sorted() && walk >= positionOf_.size()) {
        return {};
    }
    const int position = Sorted() ? static_cast<int>(positionOf_[walk]) : sourceIndex.row();
    return index(position, sourceIndex.column());
}

// The text is a view, for a path into the row itself, so keys serve one sort or merge and are not
// kept. Paths compare by bytes: "B" comes before "a".
ResultsOrder::SortKey ResultsOrder::KeyOf(std::uint32_t walk) const {
    const ResultRow& row = results_.Row(walk);
    return column_ == 0 ? SortKey{0, row.path, walk}
                        : SortKey{StatusRank(row.result.outcome), StatusText(row.result), walk};
}

bool ResultsOrder::Before(const SortKey& a, const SortKey& b) const {
    // Descending swaps the operands and leaves the tie-break alone: equal rows 5 and 9 stay 5, 9.
    // As walk positions differ, no two rows tie, and std::sort, which is not stable, still gives
    // one result.
    const auto ka = std::tie(a.rank, a.text);
    const auto kb = std::tie(b.rank, b.text);
    if (ka != kb) {
        return order_ == Qt::AscendingOrder ? ka < kb : kb < ka;
    }
    // Equal keys keep their walk order in both directions.
    return a.walk < b.walk;
}

void ResultsOrder::Reposition() {
    // walkAt_ must hold each number from 0 to size - 1 once, or this writes out of range. For
    // example, walkAt_ {2, 0, 1} gives positionOf_ {1, 2, 0}.
    positionOf_.resize(walkAt_.size());
    for (std::size_t position = 0; position < walkAt_.size(); ++position) {
        positionOf_[walkAt_[position]] = static_cast<std::uint32_t>(position);
    }
}

void ResultsOrder::Relayout(const std::function<void()>& change) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, since a selection model may create persistent indexes in answer to
    // it.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> walks;
    walks.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        // Noted under the old mapping: once `change` has run, a view row number may mean another
        // row.
        walks.push_back(WalkIndex(index.row()));
    }
    change();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto walk = static_cast<int>(walks[static_cast<std::size_t>(i)]);
        after.push_back(mapFromSource(results_.index(walk, before[i].column())));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultsOrder::sort(int column, Qt::SortOrder order) {
    if (column >= columnCount()) {
        return;
    }
    Relayout([&] {
        // Set inside the change, because Relayout() needs the old column to read the old mapping
        // first.
        column_ = column < 0 ? -1 : column;
        order_ = order;
        walkAt_.clear();
        positionOf_.clear();
        if (!Sorted()) {
            return;
        }
        std::vector<SortKey> keys;
        // One key a row, built beforehand, so that comparisons need not work out ranks and texts
        // again.
        keys.reserve(static_cast<std::size_t>(results_.rowCount()));
        for (int walk = 0; walk < results_.rowCount(); ++walk) {
            keys.push_back(KeyOf(static_cast<std::uint32_t>(walk)));
        }
        std::sort(keys.begin(), keys.end(),
                  [this](const SortKey& a, const SortKey& b) { return Before(a, b); });
        walkAt_.reserve(keys.size());
        for (const SortKey& key : keys) {
            walkAt_.push_back(key.walk);
        }
        Reposition();
    });
}

void ResultsOrder::OnRowsAboutToBeInserted(int first, int last) {
    // In walk order the source's insertion is the view's own, so begin and end mirror its signals.
    // Sorted, nothing is begun until the rows have arrived.
    if (!Sorted()) {
        beginInsertRows({}, first, last);
    }
}

void ResultsOrder::OnRowsInserted(int first, int last) {
    if (!Sorted()) {
        endInsertRows();
        return;
    }
    // Sorted, the new rows first join the view at its end, then move to their places.
    const std::size_t held = walkAt_.size();
    // With 100 rows held and source rows 100 to 104 new, this announces 100 to 104. The source
    // appends only at its end, so `first` equals `held`, as Reposition() needs.
    beginInsertRows({}, static_cast<int>(held), static_cast<int>(held) + last - first);
    for (int walk = first; walk <= last; ++walk) {
        walkAt_.push_back(static_cast<std::uint32_t>(walk));
    }
    // Before endInsertRows(), when views may start asking for the new rows.
    Reposition();
    endInsertRows();

    Relayout([&] {
        std::vector<SortKey> fresh;
        fresh.reserve(walkAt_.size() - held);
        for (std::size_t position = held; position < walkAt_.size(); ++position) {
            fresh.push_back(KeyOf(walkAt_[position]));
        }
        std::sort(fresh.begin(), fresh.end(),
                  [this](const SortKey& a, const SortKey& b) { return Before(a, b); });
        std::vector<std::uint32_t> merged;
        merged.reserve(walkAt_.size());
        // Each new row goes after every held row that comes before it: a binary search over
        // the held rows, which a cure may since have left slightly out of order (then the row
        // lands near its place, never lost).
        std::size_t taken = 0;
        for (const SortKey& key : fresh) {
            // The new rows are sorted too, so the search can start where the last one ended. Held
            // B, D, F and new C, E: C goes in after B, then E after D, and F follows as the rest.
            std::size_t low = taken;
            // Stops at the held rows: behind them walkAt_ still has the new rows in arrival order.
            std::size_t high = held;
            while (low < high) {
                const std::size_t middle = low + (high - low) / 2;
                if (Before(key, KeyOf(walkAt_[middle]))) {
                    high = middle;
                } else {
                    low = middle + 1;
                }
            }
            merged.insert(merged.end(), walkAt_.begin() + static_cast<std::ptrdiff_t>(taken),
                          walkAt_.begin() + static_cast<std::ptrdiff_t>(low));
            merged.push_back(key.walk);
            taken = low;
        }
        merged.insert(merged.end(), walkAt_.begin() + static_cast<std::ptrdiff_t>(taken),
                      walkAt_.begin() + static_cast<std::ptrdiff_t>(held));
        // Replaced only now, since the searches read the old order.
        walkAt_ = std::move(merged);
        Reposition();
    });
}

void ResultsOrder::OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QList<int>& roles) {
    // Row by row, because neighbours in the source may be far apart in a sorted view: walk rows 3
    // and 4 may show at 10 and 2.
    for (int walk = topLeft.row(); walk <= bottomRight.row(); ++walk) {
        const QModelIndex first = mapFromSource(results_.index(walk, topLeft.column()));
        const QModelIndex last = mapFromSource(results_.index(walk, bottomRight.column()));
        if (first.isValid()) {
            emit dataChanged(first, last, roles);
        }
    }
}
