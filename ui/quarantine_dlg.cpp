/*
 * Lists the stored files of a quarantine folder and lets the user restore one or purge them all.
 * Reload() fills list_ and records_ in step, so a row's number finds its record. Each restore
 * attempt and each confirmed purge ends in Reload(), whether it worked or not, so the list follows
 * the folder and not what the dialog expects of it.
 */
#include "ui/quarantine_dlg.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#include "cure/quarantine.h"
#include "scan/program_texts.h"
#include "ui/display_name.h"

namespace {

// `error` is taken by value, so the Qt calls here cannot change the errno a caller passes.
QString WithSystemReason(const char* text, const std::string& path, int error) {
    return QString::fromUtf8(text) + DisplayName(path) + ": " +
           QString::fromLocal8Bit(std::strerror(error));
}

// Why a restore was refused; null when it was not.
const char* RefusalText(RestoreResult result) {
    // Failed gets no text here: OnRestore() reports it first, with the system's reason.
    switch (result) {
        case RestoreResult::Occupied:
            return kTextRestoreOccupied;
        case RestoreResult::FolderGone:
            return kTextRestoreFolderGone;
        case RestoreResult::NotStored:
            return kTextRestoreNotStored;
        case RestoreResult::Restored:
        case RestoreResult::Failed:
            break;
    }
    return nullptr;
}

}  // namespace

QuarantineDlg::QuarantineDlg(std::string folder, Prompter& prompter, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)), prompter_(prompter) {
    setWindowTitle(QString::fromUtf8(kTextQuarantineTitle));
    list_.setRootIsDecorated(false);
    list_.setHeaderLabels({QString::fromUtf8(kTextQuarantineTime),
                           QString::fromUtf8(kTextQuarantineVirus),
                           QString::fromUtf8(kTextQuarantinePath)});
    list_.header()->setStretchLastSection(true);
    list_.setTextElideMode(Qt::ElideMiddle);

    auto* buttons = new QDialogButtonBox(this);
    restore_ = buttons->addButton(QString::fromUtf8(kTextRestore), QDialogButtonBox::ActionRole);
    purge_ = buttons->addButton(QString::fromUtf8(kTextPurge), QDialogButtonBox::DestructiveRole);
    QPushButton* close =
        buttons->addButton(QString::fromUtf8(kTextClose), QDialogButtonBox::RejectRole);
    connect(restore_, &QPushButton::clicked, this, &QuarantineDlg::OnRestore);
    connect(purge_, &QPushButton::clicked, this, &QuarantineDlg::OnPurge);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { restore_->setEnabled(list_.currentItem() != nullptr); });

    auto* layout = new QVBoxLayout(this);
    // The layout makes the dialog the parent of list_, yet list_ is a member: it is destroyed
    // before the base class deletes its children, so it is not deleted twice.
    layout->addWidget(&list_);
    layout->addWidget(buttons);
    resize(640, 320);
    // Last, because it sets the state of both buttons.
    Reload();
}

void QuarantineDlg::Reload() {
    list_.clear();
    records_.clear();
    const auto records = ListQuarantine(folder_);
    if (!records) {
        prompter_.ShowNotice(this, WithSystemReason(kTextQuarantineUnreadable, folder_, errno));
    }
    // An unreadable folder leaves the list empty, like a folder without records.
    for (const QuarantineRecord& record : records.value_or(std::vector<QuarantineRecord>{})) {
        // A record whose move was cut short holds no file: there is nothing to give back.
        if (!record.stored) {
            continue;
        }
        // Nanoseconds to milliseconds, shown in local time.
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(record.time / 1'000'000);
        // The list owns the item and appends it; the list must stay unsorted, or its rows would no
        // longer match records_.
        new QTreeWidgetItem(&list_, {time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                     QString::fromUtf8(record.virus), DisplayName(record.path)});
        records_.push_back(record);
    }
    // The time and the virus are short and whole; the path takes the rest of the width.
    list_.resizeColumnToContents(0);
    list_.resizeColumnToContents(1);
    restore_->setEnabled(false);
    // Asks the folder's records, not the list's rows: records without a file are not listed but
    // can still be purged.
    purge_->setEnabled(records && !records->empty());
}

void QuarantineDlg::OnRestore() {
    // Without a current item this is -1.
    const int row = list_.indexOfTopLevelItem(list_.currentItem());
    if (row < 0) {
        return;
    }
    // A reference into records_, which Reload() clears, so the notices come first.
    const QuarantineRecord& record = records_[static_cast<std::size_t>(row)];
    const RestoreResult result = RestoreFromQuarantine(folder_, record);
    if (result == RestoreResult::Failed) {
        prompter_.ShowNotice(this, WithSystemReason(kTextUnquarantineFailed, record.path, errno));
    } else if (const char* why = RefusalText(result)) {
        prompter_.ShowNotice(this, QString::fromUtf8(why) + DisplayName(record.path));
    }
    Reload();
}

void QuarantineDlg::OnPurge() {
    if (!prompter_.AskOkCancel(this, QString::fromUtf8(kTextPurgeQuestion),
                               QString::fromUtf8(kTextQuarantineTitle), MessageIcon::Exclamation)) {
        return;
    }
    if (!PurgeQuarantine(folder_)) {
        prompter_.ShowNotice(this, WithSystemReason(kTextPurgeFailed, folder_, errno));
    }
    Reload();
}
