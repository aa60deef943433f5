#pragma once

#include <QDialog>

// The About box, rendered from IDD_ABOUTBOX: one line of credit and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
