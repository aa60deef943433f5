#pragma once

#include <QByteArray>
#include <QTableView>

#include "scan/scan_report.h"

class QMenu;
class ResultsOrder;

// The results list: a report view with grid lines, whole rows selected, several at a time.
// Paths too long for their column are shortened in the middle, so that the file's name stays
// in sight. A click on a heading sorts by that column, a second click reverses the order and a
// third returns to the order of the walk; the context menu's "Упорядочить" does the same from
// the keyboard. Home and End go to the first and the last row.
//
// The list acts on the row the user points at: a double click on a row, Enter on the current
// row, or the cure in a row's context menu, marks that row and asks for its cure; a double
// click beside the rows does nothing. Shift+F10 opens the context menu as the menu key does.
class ResultsView : public QTableView {
    Q_OBJECT

  public:
    explicit ResultsView(QWidget* parent = nullptr);

    // Shows `order`, which the view does not own.
    void SetResults(ResultsOrder& order);

    // The marked row (the current one), or null.
    RowRef MarkedRow() const;
    // Selects and marks the next (or the previous) row that still needs a look (neither "OK",
    // cured nor deleted), starting after the marked row and going round the end, and takes the
    // focus there; false when there is none.
    bool SelectNextFlagged(bool forward);
    // Puts the selected rows on the clipboard, one "path<TAB>status" line each, in view order;
    // the path quoted as "Копировать путь" copies it, so that a name holding a tab or a newline
    // still makes one line.
    void CopySelectedRows();

    // Whether the context menu offers the quarantine, wherever the list is clicked.
    void OfferQuarantine(bool offer) { offerQuarantine_ = offer; }

    // Width that shows the column's heading and the longest status in full.
    int StatusColumnWidth() const;

    // While the list is empty, shows where the walk is: `folder` as shown, none when empty.
    void ShowWalkedFolder(const QString& folder);
    // The lines shown in the empty list now; empty when the list holds rows or no walk is shown.
    QString WalkText() const;

  signals:
    // The user asked to cure the marked row.
    void CureRequested();
    // The user asked to see the folder that holds a file; `folder` is the path's bytes.
    void OpenFolderRequested(const QByteArray& folder);
    // The user asked to see the quarantine.
    void QuarantineRequested();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

  private:
    void MarkRow(const QModelIndex& index);
    void OnHeadingClicked(int column);
    // Sorts by `sortColumn` in `order`, or in the walk's order for -1, and shows it on the
    // headings.
    void Sort(int sortColumn, Qt::SortOrder order);
    void AddSortMenu(QMenu& menu);

    ResultsOrder* order_ = nullptr;
    bool offerQuarantine_ = false;
    QString walkedFolder_;
};
