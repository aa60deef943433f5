/*
 * Implements the window's interfaces without a window: calls become lines in one log, while rows,
 * labels and the timer are kept as state for tests to read back. Everything shared is reached
 * through Locked, and Record takes the lock itself. The mutex is not recursive, so nothing that
 * locks may be called from inside a Locked block. Hooks run with the lock released and may
 * therefore call back into the window.
 */
#include "tests/support/recording_window.h"

#include "scan/program_texts.h"
#include "scan/row_path.h"
#include "tests/support/row_status.h"

namespace testing_support {

void RecordingWindow::Record(std::string call) {
    // The line is added and the hook copied under one lock, but the hook is called after it is
    // released, so it can read Calls() or even replace itself without a deadlock.
    auto hook = Locked([&] {
        calls_.push_back(call);
        return callHook_;
    });
    if (hook) {
        hook(call);
    }
}

void RecordingWindow::SetDlgItemInt(ControlId id, std::uint32_t value) {
    // The label changes before the call is recorded, so a hook that reads Label sees the new text.
    Locked([&] { labels_[id] = std::to_string(value); });
    Record("int " + std::to_string(id) + " " + std::to_string(value));
}

void RecordingWindow::SetDlgItemText(ControlId id, std::string_view text) {
    Locked([&] { labels_[id] = std::string(text); });
    Record("text " + std::to_string(id) + " " + std::string(text));
}

void RecordingWindow::SetProgressRange(std::uint32_t upper) {
    Record("range " + std::to_string(upper));
}

void RecordingWindow::SetProgressPos(std::uint32_t pos) {
    Record("pos " + std::to_string(pos));
}

void RecordingWindow::AddFileProgress(std::uint32_t pos, std::uint32_t part) {
    Record("part " + std::to_string(pos) + " " + std::to_string(part));
}

void RecordingWindow::DeleteAllItems() {
    Locked([&] { rows_.clear(); });
    Record("clear");
}

void RecordingWindow::AddFileResult(const FileUpdate& update) {
    // The log order is fixed: "pos", "row", then "int" for the infected count if there is one,
    // then "int" for the checked count. The row itself is stored before its line is recorded.
    Record("pos " + std::to_string(update.progressPos));
    Locked([&] { rows_.push_back(update.row); });
    Record("row " + std::to_string(update.row->index) + " " + ShownRowPath(*update.row) + " " +
           StatusOf(*update.row));
    if (update.infected) {
        SetDlgItemInt(IDC_INFECTED, *update.infected);
    }
    SetDlgItemInt(IDC_CHECKED, update.checked);
}

void RecordingWindow::AddFolderResult(const RowRef& row) {
    // Folder rows share one list with file rows, so a marked index counts both.
    Locked([&] { rows_.push_back(row); });
    Record("folder " + std::to_string(row->index) + " " + ShownRowPath(*row) + " " +
           StatusOf(*row));
}

RowRef RecordingWindow::GetSelectionMark() {
    return Locked([&]() -> RowRef {
        // The mark is checked against the rows held now: with three rows, 0 to 2 give a row and 3
        // gives null. A mark outlives DeleteAllItems and gives null while the list is empty.
        if (!mark_ || *mark_ >= rows_.size()) {
            return nullptr;
        }
        return rows_[*mark_];
    });
}

void RecordingWindow::SetItemStatus(const RowRef& row, CureOutcome outcome,
                                    std::string_view notice) {
    // An unchanged outcome leaves the row's result alone and logs "unchanged" instead of "status";
    // a notice still follows.
    if (outcome == CureOutcome::Unchanged) {
        Record("unchanged " + std::to_string(row->index));
        if (!notice.empty()) {
            ShowNotice(notice);
        }
        return;
    }
    // The new text is taken in the same locked step as the change, so the line shows the status
    // this call has set.
    const std::string status = Locked([&] {
        row->result = AfterCure(row->result, outcome);
        return StatusOf(*row);
    });
    Record("status " + std::to_string(row->index) + " " + status);
    if (!notice.empty()) {
        ShowNotice(notice);
    }
}

void RecordingWindow::SetTimer() {
    Locked([&] { timer_ = true; });
    Record("timer on");
}

void RecordingWindow::KillTimer() {
    Locked([&] { timer_ = false; });
    Record("timer off");
}

bool RecordingWindow::AskOkCancel(std::string_view text, std::string_view caption,
                                  MessageIcon icon) {
    Record("ask " + std::string(caption) + " " + std::string(text) +
           (icon == MessageIcon::Question ? " ?" : " !"));
    // The hook runs before the answer is taken from the queue, so it can still queue the answer to
    // this very question.
    std::function<void()> hook = Locked([&] { return questionHook_; });
    if (hook) {
        hook();
    }
    return Locked([&] {
        if (answers_.empty()) {
            return true;
        }
        const bool ok = answers_.front();
        answers_.pop_front();
        return ok;
    });
}

void RecordingWindow::ShowNotice(std::string_view text) {
    Record("notice " + std::string(text));
}

std::optional<std::string> RecordingWindow::BrowseForFolder(std::string_view title) {
    Record("browse " + std::string(title));
    return Locked([&]() -> std::optional<std::string> {
        // A queued nullopt also means cancelled, which lets a test place a cancel ahead of a later
        // folder.
        if (folders_.empty()) {
            return std::nullopt;
        }
        auto folder = folders_.front();
        folders_.pop_front();
        return folder;
    });
}

void RecordingWindow::QueueAnswer(bool ok) {
    Locked([&] { answers_.push_back(ok); });
}

void RecordingWindow::QueueFolder(std::optional<std::string> folder) {
    Locked([&] { folders_.push_back(std::move(folder)); });
}

void RecordingWindow::OnQuestion(std::function<void()> hook) {
    Locked([&] { questionHook_ = std::move(hook); });
}

void RecordingWindow::MarkRow(std::optional<std::uint32_t> index) {
    // The index is not checked until GetSelectionMark uses it, so a row may be marked before it is
    // added.
    Locked([&] { mark_ = index; });
}

void RecordingWindow::OnCall(std::function<void(const std::string&)> hook) {
    Locked([&] { callHook_ = std::move(hook); });
}

std::vector<std::string> RecordingWindow::Calls() const {
    // Returns a copy made under the lock, which a test can walk through while the worker thread
    // records more.
    return Locked([&] { return calls_; });
}

std::vector<RowRef> RecordingWindow::Rows() const {
    return Locked([&] { return rows_; });
}

std::string RecordingWindow::Label(ControlId id) const {
    return Locked([&] {
        const auto it = labels_.find(id);
        if (it != labels_.end()) {
            return it->second;
        }
        // Labels that were never set fall back to their starting text without being added to the
        // map.
        return std::string(id == IDC_CHECK ? "Проверить..." : "0");
    });
}

bool RecordingWindow::TimerRunning() const {
    return Locked([&] { return timer_; });
}

}  // namespace testing_support
