#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "scan/scan_report.h"

// Headings of the columns of the results list: the file's path and its status.
inline constexpr const char* kResultsColumns[] = {"Имя файла", "Результат"};

// The rows of the results list in walk order: the file's path (with the whole path as its
// tooltip, for when the list has to shorten it) and its status.
//
// A row belongs to the model as soon as it is appended, but views hear of appended rows only
// when AnnounceHeldRows() says so, which the window does at display rate: telling a view of each
// row of a fast scan on its own would make it lay out again for every file. Views therefore see
// rowCount() rows, the first of the held ones.
class ResultsModel : public QAbstractTableModel {
  public:
    explicit ResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Append(RowRef row);
    void Clear();
    // Writes a new state into `row` and shows it, if the row is in the list.
    void SetResult(const RowRef& row, const RowResult& result);

    // Every row held, also those that views have not heard of yet.
    std::size_t HeldRows() const { return rows_.size(); }
    RowRef RowAt(std::size_t index) const;
    // The row at `index`, which must be held.
    const ResultRow& Row(std::size_t index) const { return *rows_[index]; }
    // Tells the views of the rows appended since they last heard.
    void AnnounceHeldRows();

  private:
    std::vector<RowRef> rows_;
    int announced_ = 0;
};
