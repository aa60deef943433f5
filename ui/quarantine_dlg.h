#pragma once

#include <QDialog>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "cure/quarantine_record.h"
#include "ui/prompter.h"

class QPushButton;

// The quarantine's files, oldest first: when each was taken, its virus and where it was.
// "Восстановить" puts the selected file back where it was, never over another file, and
// "Очистить" removes them all once the user agrees.
class QuarantineDlg : public QDialog {
    Q_OBJECT

  public:
    QuarantineDlg(std::string folder, Prompter& prompter, QWidget* parent = nullptr);

    QTreeWidget& List() { return list_; }
    QPushButton& RestoreButton() { return *restore_; }
    QPushButton& PurgeButton() { return *purge_; }

  private:
    void Reload();
    void OnRestore();
    void OnPurge();

    std::string folder_;
    Prompter& prompter_;
    QTreeWidget list_;
    QPushButton* restore_;
    QPushButton* purge_;
    std::vector<QuarantineRecord> records_;  // those in the list, in its order
};
