#include "ui/results_model.h"

#include "ui/display_name.h"

#include "scan/row_path.h"
#include "scan/status_text.h"

namespace {

constexpr int kColumnCount = static_cast<int>(std::size(kResultsColumns));

// Where a line of a path's tooltip may break: after each separator, and within a name after
// every so many characters, so that a path of thousands of bytes wraps on the screen instead
// of running off it.
constexpr qsizetype kLongestUnbrokenRun = 40;

// A tooltip reads text that looks like markup as markup, and a name can look like anything:
// the tooltip gets the path as markup that shows it literally, its spaces kept.
QString PathToolTip(const QString& path) {
    QString breakable;
    qsizetype run = 0;
    for (const QChar c : path) {
        breakable += c;
        if (c == u'/' || (!c.isHighSurrogate() && ++run >= kLongestUnbrokenRun)) {
            breakable += QChar(0x200B);  // a zero width space: a break, nothing shown
            run = 0;
        }
    }
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>")
        .arg(breakable.toHtmlEscaped());
}

}  // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : announced_;
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    const bool text = role == Qt::DisplayRole || role == Qt::ToolTipRole;
    if (!text || !index.isValid() || index.row() >= announced_) {
        return {};
    }
    const ResultRow& row = *rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        // For display only: the row keeps the system's bytes for the cure.
        const QString path = DisplayName(ShownRowPath(row));
        return role == Qt::ToolTipRole ? PathToolTip(path) : path;
    }
    // A status says a file could not be examined; its tooltip says why.
    if (role == Qt::ToolTipRole) {
        const QString why = QString::fromStdString(ReasonText(row.result.why));
        return why.isEmpty() ? QVariant() : QVariant(why);
    }
    return QString::fromUtf8(StatusText(row.result));
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(kResultsColumns[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

void ResultsModel::Append(RowRef row) {
    rows_.push_back(std::move(row));
}

void ResultsModel::Clear() {
    beginResetModel();
    rows_.clear();
    announced_ = 0;
    endResetModel();
}

void ResultsModel::SetResult(const RowRef& row, const RowResult& result) {
    row->result = result;
    if (row->index < rows_.size() && rows_[row->index] == row &&
        static_cast<int>(row->index) < announced_) {
        const QModelIndex cell = index(static_cast<int>(row->index), 1);
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

RowRef ResultsModel::RowAt(std::size_t index) const {
    return index < rows_.size() ? rows_[index] : nullptr;
}

void ResultsModel::AnnounceHeldRows() {
    const int held = static_cast<int>(rows_.size());
    if (held == announced_) {
        return;
    }
    beginInsertRows(QModelIndex(), announced_, held - 1);
    announced_ = held;
    endInsertRows();
}
