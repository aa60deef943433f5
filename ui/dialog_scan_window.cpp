/*
 * Carries the scan's calls to the window's controls by two routes. Calls that go through Apply run
 * on the interface thread, and the worker waits for them; file updates go through HandOver into
 * pending_, from which TakePending moves them into held values and unannounced rows.
 * ShowFileUpdates then puts everything held on screen in one step. The controls and the held
 * values are touched on the interface thread alone, while pending_ and walkedFolder_, which the
 * worker writes, each have their own mutex.
 */
#include "ui/dialog_scan_window.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <utility>

#include "scan/program_texts.h"
#include "ui/counter_captions.h"
#include "ui/display_name.h"
#include "ui/display_rate.h"
#include "ui/mnemonics.h"
#include "ui/prompter.h"
#include "ui/results_model.h"
#include "ui/results_view.h"
#include "ui/template_renderer.h"

namespace {

// A worker far ahead of the interface thread would otherwise fill the memory and delay what
// the window shows.
constexpr std::size_t kMaxPendingUpdates = 65536;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control that is neither a label nor a button, or a null one, is left alone, because both casts
// then give null.
void SetControlText(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        ShowCounterText(*label, text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(WithMnemonic(text));
    }
}

}  // namespace

// Must be constructed on the interface thread, whose id is recorded here for every later thread
// check. handover_ is the last member, so it is destroyed first, while all that its callback uses
// still exists.
DialogScanWindow::DialogScanWindow(Controls controls)
    : controls_(controls),
      progress_(controls.progress),
      lastFolder_(QFile::encodeName(QDir::homePath()).toStdString()),
      interfaceThread_(std::this_thread::get_id()),
      handover_(kDisplayInterval, [this] { ShowFileUpdates(); }) {}

std::optional<std::uint32_t>* DialogScanWindow::HeldNumber(ControlId id) {
    switch (id) {
        case IDC_CHECKED:
            return &heldChecked_;
        case IDC_INFECTED:
            return &heldInfected_;
        default:
            return nullptr;
    }
}

void DialogScanWindow::ShowNumber(ControlId id, std::uint32_t value) {
    // A number shown directly is newer than the held one, which would otherwise overwrite it at
    // the next ShowFileUpdates.
    if (std::optional<std::uint32_t>* held = HeldNumber(id)) {
        held->reset();
    }
    SetControlText(controls_.rendered.Find(id), QString::number(value));
}

void DialogScanWindow::ShowFileUpdates() {
    controls_.results.AnnounceHeldRows();
    progress_.ShowHeld();
    for (ControlId id : {IDC_INFECTED, IDC_CHECKED}) {
        // The value is copied out because ShowNumber resets the very optional it came from.
        if (const std::optional<std::uint32_t> value = *HeldNumber(id)) {
            ShowNumber(id, *value);
        }
    }
}

void DialogScanWindow::SetDlgItemInt(ControlId id, std::uint32_t value) {
    Apply([&] { ShowNumber(id, value); });
}

void DialogScanWindow::SetDlgItemText(ControlId id, std::string_view text) {
    Apply([&] { SetControlText(controls_.rendered.Find(id), FromUtf8(text)); });
}

void DialogScanWindow::SetProgressRange(std::uint32_t upper) {
    Apply([&] { progress_.SetRange(upper); });
}

void DialogScanWindow::SetProgressPos(std::uint32_t pos) {
    Apply([&] { progress_.SetPos(pos); });
}

void DialogScanWindow::DeleteAllItems() {
    Apply([&] { controls_.results.Clear(); });
}

void DialogScanWindow::AddFileResult(const FileUpdate& update) {
    HandOver(update);
}

void DialogScanWindow::AddFileProgress(std::uint32_t pos, std::uint32_t part) {
    HandOver(FileProgress{pos, part});
}

void DialogScanWindow::AddFolderResult(const RowRef& row) {
    HandOver(row);
}

void DialogScanWindow::Close() {
    handover_.Close();
    // Setting closed_ and clearing under one lock leaves no gap: an update is either cleared here
    // or turned away in HandOver.
    const std::lock_guard lock(pendingMutex_);
    closed_ = true;
    pending_.clear();
}

void DialogScanWindow::HandOver(LaterUpdate update) {
    if (std::this_thread::get_id() == interfaceThread_) {
        // What the worker handed over earlier goes in first, so the rows keep their order.
        handover_.Drain();
        TakeIn(update);
        ShowFileUpdates();
        return;
    }
    std::size_t pending = 0;
    {
        // The lock ends before Post or Call: TakePending needs the same mutex, and a worker
        // waiting in Call while holding it would deadlock.
        const std::lock_guard lock(pendingMutex_);
        if (closed_) {
            return;
        }
        pending_.push_back(std::move(update));
        pending = pending_.size();
    }
    // The call posted for the first pending update takes in every one handed over before it
    // runs, and comes before any later call of the worker's.
    if (pending == 1) {
        handover_.Post([this] { TakePending(); });
    } else if (pending >= kMaxPendingUpdates) {
        // The 2nd to the 65535th pending update only join the queue; the 65536th makes the worker
        // wait until the queue has been taken in. After that the next update counts as the first
        // again and posts a new call.
        handover_.Call([this] { TakePending(); });
    }
}

void DialogScanWindow::TakePending() {
    {
        // Only the swap is locked, so the worker can go on queueing while the batch is taken in.
        const std::lock_guard lock(pendingMutex_);
        taking_.swap(pending_);
    }
    for (LaterUpdate& update : taking_) {
        TakeIn(update);
    }
    taking_.clear();
}

void DialogScanWindow::TakeIn(LaterUpdate& update) {
    if (auto* file = std::get_if<FileUpdate>(&update)) {
        progress_.Hold(file->progressPos);
        controls_.results.Append(std::move(file->row));
        if (file->infected) {
            heldInfected_ = file->infected;
        }
        // Each file overwrites the number before it: files with 7, 8 and 9 checked in one run lead
        // to a single repaint with 9.
        heldChecked_ = file->checked;
    } else if (const auto* part = std::get_if<FileProgress>(&update)) {
        progress_.HoldWithin(part->pos, part->part);
    } else {
        controls_.results.Append(std::move(std::get<RowRef>(update)));
    }
}

RowRef DialogScanWindow::GetSelectionMark() {
    return Apply([&]() -> RowRef { return controls_.list.MarkedRow(); });
}

void DialogScanWindow::SetItemStatus(const RowRef& row, CureOutcome outcome,
                                     std::string_view notice) {
    // The row changes before the notice opens, so the list already shows the new result behind the
    // box. The notice depends on its text alone, whatever the outcome.
    if (outcome != CureOutcome::Unchanged) {
        Apply([&] { controls_.results.SetResult(row, AfterCure(row->result, outcome)); });
    }
    if (!notice.empty()) {
        ShowNotice(notice);
    }
}

// The scan timer runs exactly as long as the scan: its start and its stop are the moments a
// screen reader is told of.
void DialogScanWindow::SetTimer() {
    Apply([&] {
        {
            const std::lock_guard lock(walkedMutex_);
            walkedFolder_ = lastFolder_;  // the chosen folder, which the walk enters first
        }
        // Started before ShowWalkedFolder, which returns at once while the timer is inactive.
        controls_.scanTimer.start();
        progress_.StartScan();
        ShowWalkedFolder();
    });
}

void DialogScanWindow::KillTimer() {
    Apply([&] {
        controls_.scanTimer.stop();
        // The mark is cleared as it is read, so the next scan does not end as stopped. Clearing it
        // at the start instead could lose a stop given before the worker began.
        progress_.EndScan(std::exchange(stopped_, false));
        controls_.list.ShowWalkedFolder(QString());
    });
}

// Skips Apply so that the walk never waits for the window; a folder entered and left between two
// ticks is simply not shown.
void DialogScanWindow::EnterFolder(std::string_view folder) {
    const std::lock_guard lock(walkedMutex_);
    walkedFolder_.assign(folder);
}

void DialogScanWindow::ShowWalkedFolder() {
    // A tick can carry out the end of the scan before it gets here.
    if (!controls_.scanTimer.isActive()) {
        return;
    }
    std::string folder;
    {
        const std::lock_guard lock(walkedMutex_);
        folder = walkedFolder_;
    }
    controls_.list.ShowWalkedFolder(DisplayName(folder));
}

// Once the window is closing, the worker gets false, the same as Cancel.
bool DialogScanWindow::AskOkCancel(std::string_view text, std::string_view caption,
                                   MessageIcon icon) {
    return Apply([&] {
        return controls_.prompter.AskOkCancel(&controls_.owner, DisplayMessage(text),
                                              FromUtf8(caption), icon);
    });
}

void DialogScanWindow::ShowNotice(std::string_view text) {
    Apply([&] { controls_.prompter.ShowNotice(&controls_.owner, DisplayMessage(text)); });
}

std::optional<std::string> DialogScanWindow::BrowseForFolder(std::string_view title) {
    return Apply([&] {
        std::optional<std::string> choice;
        if (handedFolder_) {
            choice = std::exchange(handedFolder_, std::nullopt);
        } else {
            choice = controls_.prompter.BrowseForFolder(&controls_.owner, FromUtf8(title),
                                                        QFile::decodeName(lastFolder_.c_str()));
        }
        // An empty choice still goes back to the caller but does not replace the browser's
        // starting folder. A handed-over folder does replace it, just like one picked in the
        // browser.
        if (choice && !choice->empty()) {
            lastFolder_ = *choice;
        }
        return choice;
    });
}
