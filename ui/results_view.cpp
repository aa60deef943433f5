#include "ui/results_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "engine/signatures.h"
#include "scan/program_texts.h"
#include "scan/row_path.h"
#include "scan/status_text.h"
#include "ui/results_model.h"
#include "ui/results_order.h"
#include "ui/shell_quote.h"

namespace {

constexpr const char* kTextCure = "&Вылечить...";
constexpr const char* kTextCopyPath = "Копировать &путь";
constexpr const char* kTextOpenFolder = "&Открыть папку с файлом";
constexpr const char* kTextCopyRows = "Копировать &строки";
constexpr const char* kTextSortMenu = "&Упорядочить";
constexpr const char* kTextSortByPath = "По &имени файла";
constexpr const char* kTextSortByStatus = "По &результату";
constexpr const char* kTextWalkOrder = "В порядке п&роверки";
constexpr const char* kTextListName = "Результаты проверки";
constexpr const char* kTextWalking = "Идёт поиск файлов .exe и .com в папке";
constexpr const char* kTextListDescription =
    "Двойной щелчок или Enter на заражённом файле лечит его; Shift+F10 открывает меню строки";

// The folder part of a path as the walk built it: everything before the last separator, "/"
// for a file at the top.
QByteArray ContainingFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return QByteArray(".");
    }
    return QByteArray(path.data(), static_cast<qsizetype>(std::max<std::size_t>(slash, 1)));
}

// A row F3 stops at: a virus not dealt with yet, or a file or folder that could not be read.
bool NeedsALook(const RowResult& result) {
    return result.outcome != RowOutcome::Clean && result.outcome != RowOutcome::Cured &&
           result.outcome != RowOutcome::Deleted;
}

// The quarantine entry, with the mnemonic no other entry of the menus takes.
QString QuarantineEntryText() {
    return u'&' + QString::fromUtf8(kTextQuarantineEntry);
}

bool IsEnter(const QKeyEvent& event) {
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    return enter && (event.modifiers() == Qt::NoModifier ||
                     (event.key() == Qt::Key_Enter && event.modifiers() == Qt::KeypadModifier));
}

}  // namespace

ResultsView::ResultsView(QWidget* parent) : QTableView(parent) {
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control instead of moving between its cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultsView::OnHeadingClicked);
    // Every row has the same fixed height, so the view never measures rows: a list of a
    // hundred thousand files scrolls and grows as fast as an empty one.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    setAccessibleName(QString::fromUtf8(kTextListName));
    setAccessibleDescription(QString::fromUtf8(kTextListDescription));
}

void ResultsView::SetResults(ResultsOrder& order) {
    order_ = &order;
    setModel(&order);
    // The status column shows every status in full; the path column takes the rest.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    horizontalHeader()->resizeSection(1, StatusColumnWidth());
}

int ResultsView::StatusColumnWidth() const {
    std::vector<const char*> texts = {kStatusOk, kStatusAccessError, kStatusCured, kStatusDeleted};
    for (const char* name : g_virusNames) {
        texts.push_back(name);
    }
    // Text is laid out in fractions of a pixel: rounded down, the longest status would lose its
    // last letter to an ellipsis at some sizes.
    const QFontMetricsF metrics(font());
    qreal widestF = 0;
    for (const char* text : texts) {
        widestF = std::max(widestF, metrics.horizontalAdvance(QString::fromUtf8(text)));
    }
    const int widest = static_cast<int>(std::ceil(widestF));
    // A cell's text keeps a margin on each side, and the grid line takes a pixel.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int cell = widest + 2 * margin + 1;
    // The heading, with room for the sort indicator.
    const QHeaderView& header = *horizontalHeader();
    const int headerMargin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int mark = header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header);
    const int heading =
        header.fontMetrics().horizontalAdvance(QString::fromUtf8(kResultsColumns[1])) +
        3 * headerMargin + mark;
    return std::max(cell, heading);
}

void ResultsView::ShowWalkedFolder(const QString& folder) {
    if (folder != walkedFolder_) {
        walkedFolder_ = folder;
        viewport()->update();
    }
}

QString ResultsView::WalkText() const {
    if (walkedFolder_.isEmpty() || (model() != nullptr && model()->rowCount() > 0)) {
        return {};
    }
    return QString::fromUtf8(kTextWalking) + u'\n' + walkedFolder_;
}

void ResultsView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (WalkText().isEmpty()) {
        return;
    }
    // Centred in the empty list, the folder shortened in its middle to the list's width.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QRect area = viewport()->rect().adjusted(8, 8, -8, -8);
    const QString folder = fontMetrics().elidedText(walkedFolder_, Qt::ElideMiddle, area.width());
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromUtf8(kTextWalking) + u'\n' + folder);
}

RowRef ResultsView::MarkedRow() const {
    return order_ != nullptr ? order_->RowAt(currentIndex()) : nullptr;
}

void ResultsView::MarkRow(const QModelIndex& index) {
    const QModelIndex row = index.siblingAtColumn(0);
    if (!selectionModel()->isRowSelected(row.row())) {
        selectionModel()->select(row,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
}

bool ResultsView::SelectNextFlagged(bool forward) {
    const int rows = order_ != nullptr ? order_->rowCount() : 0;
    if (rows == 0) {
        return false;
    }
    const int start = currentIndex().isValid() ? currentIndex().row() : (forward ? -1 : rows);
    for (int step = 1; step <= rows; ++step) {
        const int row = ((forward ? start + step : start - step) % rows + rows) % rows;
        const RowRef result = order_->RowAt(model()->index(row, 0));
        if (result && NeedsALook(result->result)) {
            const QModelIndex index = model()->index(row, 0);
            selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(index);
            // Where the row is, so that Enter, the menu key and the arrows act on it next.
            setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return false;
}

void ResultsView::CopySelectedRows() {
    QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return;
    }
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& index : selected) {
        if (const RowRef row = order_->RowAt(index)) {
            text += ShellQuoted(ShownRowPath(*row));
            text += u'\t';
            text += QString::fromUtf8(StatusText(row->result));
            // Why it could not be examined, where that is the status.
            if (const std::string why = ReasonText(row->result.why); !why.empty()) {
                text += u'\t';
                text += QString::fromStdString(why);
            }
            text += u'\n';
        }
    }
    QApplication::clipboard()->setText(text);
}

void ResultsView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        MarkRow(index);
        emit CureRequested();
    }
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelectedRows();
        event->accept();
        return;
    }
    // Shift+F10 is the menu key of keyboards that have none; the menu key itself reaches the
    // list from the platform as a context menu event.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), Qt::NoModifier);
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    // Enter is the double click of the keyboard. While the list holds rows it never closes the
    // window: a stray Enter would lose the results.
    if (IsEnter(*event) && model() != nullptr && model()->rowCount() > 0) {
        event->accept();
        if (currentIndex().isValid()) {
            MarkRow(currentIndex());
            emit CureRequested();
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultsView::AddSortMenu(QMenu& menu) {
    QMenu* sort = menu.addMenu(QString::fromUtf8(kTextSortMenu));
    connect(sort->addAction(QString::fromUtf8(kTextSortByPath)), &QAction::triggered, this,
            [this] { OnHeadingClicked(0); });
    connect(sort->addAction(QString::fromUtf8(kTextSortByStatus)), &QAction::triggered, this,
            [this] { OnHeadingClicked(1); });
    connect(sort->addAction(QString::fromUtf8(kTextWalkOrder)), &QAction::triggered, this,
            [this] { Sort(-1, Qt::AscendingOrder); });
}

void ResultsView::contextMenuEvent(QContextMenuEvent* event) {
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    const QModelIndex index = byMouse ? indexAt(event->pos()) : currentIndex();
    const RowRef row = order_ != nullptr ? order_->RowAt(index) : nullptr;
    if (!row) {
        // Beside the rows, the menu holds what concerns no row.
        QMenu menu(this);
        if (model() != nullptr && model()->rowCount() > 0) {
            AddSortMenu(menu);
        }
        QAction* quarantine = nullptr;
        if (offerQuarantine_) {
            quarantine = menu.addAction(QuarantineEntryText());
        }
        if (menu.isEmpty()) {
            return;
        }
        QAction* chosen =
            menu.exec(byMouse ? event->globalPos() : viewport()->mapToGlobal(QPoint()));
        if (chosen != nullptr && chosen == quarantine) {
            emit QuarantineRequested();
        }
        return;
    }
    MarkRow(index);
    const QPoint where =
        byMouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(index).center());

    QMenu menu(this);
    QAction* cure = nullptr;
    if (row->result.outcome == RowOutcome::Infected) {
        cure = menu.addAction(QString::fromUtf8(kTextCure));
        menu.setDefaultAction(cure);
        menu.addSeparator();
    }
    QAction* copyPath = menu.addAction(QString::fromUtf8(kTextCopyPath));
    QAction* copyRows = menu.addAction(QString::fromUtf8(kTextCopyRows));
    copyRows->setShortcut(QKeySequence::Copy);
    menu.addSeparator();
    QAction* openFolder = menu.addAction(QString::fromUtf8(kTextOpenFolder));
    menu.addSeparator();
    AddSortMenu(menu);
    QAction* quarantine = nullptr;
    if (offerQuarantine_) {
        menu.addSeparator();
        quarantine = menu.addAction(QuarantineEntryText());
    }

    // Acted on once the menu has closed, so that a question never opens over it.
    QAction* chosen = menu.exec(where);
    if (chosen == nullptr) {
        return;
    }
    if (chosen == cure) {
        emit CureRequested();
    } else if (chosen == copyPath) {
        QApplication::clipboard()->setText(ShellQuoted(row->path));
    } else if (chosen == copyRows) {
        CopySelectedRows();
    } else if (chosen == openFolder) {
        emit OpenFolderRequested(ContainingFolder(row->path));
    } else if (chosen == quarantine) {
        emit QuarantineRequested();
    }
}

QModelIndex ResultsView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const int rows = model() != nullptr ? model()->rowCount() : 0;
    switch (cursorAction) {
        case MoveHome:
            return rows > 0 ? model()->index(0, 0) : QModelIndex();
        case MoveEnd:
            return rows > 0 ? model()->index(rows - 1, 0) : QModelIndex();
        case MoveLeft:
        case MoveRight:
            // Whole rows are selected: there is nothing to the side to go to.
            return currentIndex();
        default:
            break;
    }
    // Rows are what moves; keeping to the path column spares sideways scrolling.
    return QTableView::moveCursor(cursorAction, modifiers).siblingAtColumn(0);
}

void ResultsView::OnHeadingClicked(int column) {
    if (order_ == nullptr) {
        return;
    }
    // Ascending, descending, then the walk's order again.
    int sortColumn = column;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (order_->SortColumn() == column) {
        if (order_->SortOrder() == Qt::AscendingOrder) {
            order = Qt::DescendingOrder;
        } else {
            sortColumn = -1;
        }
    }
    Sort(sortColumn, order);
}

void ResultsView::Sort(int sortColumn, Qt::SortOrder order) {
    if (order_ == nullptr) {
        return;
    }
    order_->sort(sortColumn, order);
    horizontalHeader()->setSortIndicatorShown(sortColumn >= 0);
    horizontalHeader()->setSortIndicator(sortColumn, order);
    if (currentIndex().isValid()) {
        scrollTo(currentIndex());
    }
}
