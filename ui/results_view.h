#pragma once

#include <QTableView>

// The results list: a report view with grid lines, whole rows selected, several at a time,
// in the order the rows were added. Its headings can be clicked but sort nothing.
class ResultsView : public QTableView {
    Q_OBJECT

  public:
    explicit ResultsView(QWidget* parent = nullptr);

  signals:
    // A double click of the left button anywhere in the list, on a row or not.
    void ListDoubleClicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
