#include "cli/cli_report.h"

void CliReport::SetDlgItemInt(ControlId id, std::uint32_t value) {
    labels_[id] = value;
}

void CliReport::SetDlgItemText(ControlId /*id*/, std::string_view /*text*/) {
    // The Check button's text: the command line has no button.
}

void CliReport::SetProgressRange(std::uint32_t /*upper*/) {
    // The command line counts no files ahead of the scan: the progress line shows those done.
}

void CliReport::SetProgressPos(std::uint32_t /*pos*/) {
    // The progress line counts the files done instead, which it learns with each row.
}

void CliReport::AddFileResult(const FileUpdate& update) {
    const ResultRow& row = *update.row;
    if (row.result.outcome == RowOutcome::NotChecked) {
        hadAccessError_ = true;
    }
    WriteRowLine(row, LineCause::Scanned);
    if (update.infected) {
        foundInfected_ = true;
        labels_[IDC_INFECTED] = *update.infected;
    }
    labels_[IDC_CHECKED] = update.checked;
    if (console_.ShowsProgress() && console_.ProgressDue()) {
        ShowProgress(row, update.checked);
    }
}

void CliReport::AddFolderResult(const RowRef& row) {
    hadAccessError_ = true;
    WriteRowLine(*row, LineCause::Unlistable);
}

void CliReport::AddUncheckedResult(const RowRef& row) {
    hadAccessError_ = true;
    WriteRowLine(*row, LineCause::Scanned);
}

void CliReport::SetItemStatus(const RowRef& row, CureOutcome outcome, std::string_view notice) {
    // Nobody is there to press OK: the notice is a line on stderr.
    if (outcome == CureOutcome::Unchanged) {
        if (!notice.empty()) {
            console_.WriteError(notice);
        }
        return;
    }
    row->result = AfterCure(row->result, outcome);
    if (outcome == CureOutcome::AccessError) {
        hadAccessError_ = true;
    }
    // Cures change files, and no cured row is "OK": each line is out before the next cure
    // starts, so an interrupted run still shows every change it made.
    WriteRowLine(*row, LineCause::Cured);
    if (!notice.empty()) {
        console_.WriteError(notice);
    }
}

void CliReport::SetTimer() {
    timerStart_ = std::chrono::steady_clock::now();
}

void CliReport::KillTimer() {
    const auto elapsed = std::chrono::steady_clock::now() - timerStart_;
    secondsElapsed_ = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

void CliReport::WriteCounters() {
    if (!lines_.counters) {
        return;
    }
    line_.clear();
    lines_.format.AppendCounters(line_, {.checked = Label(IDC_CHECKED),
                                         .infected = Label(IDC_INFECTED),
                                         .cured = Label(IDC_CURED),
                                         .deleted = Label(IDC_DELETED),
                                         .seconds = secondsElapsed_});
    console_.Write(line_);
}

int CliReport::ExitStatus() const {
    if (foundInfected_) {
        return 1;
    }
    return hadAccessError_ ? 2 : 0;
}

void CliReport::WriteRowLine(const ResultRow& row, LineCause cause) {
    const bool clean = row.result.outcome == RowOutcome::Clean;
    if (!lines_.rows || (lines_.infectedOnly && clean)) {
        return;
    }
    line_.clear();
    lines_.format.AppendRow(line_, row, cause);
    // A finding is written out when it is made: a run that is killed, or followed through a
    // pipe for hours, loses or holds back none. Clean rows are many and wait for the buffer.
    if (lines_.flushEveryRow || !clean) {
        console_.WriteNow(line_);
    } else {
        console_.Write(line_);
    }
}

void CliReport::ShowProgress(const ResultRow& row, std::uint32_t done) {
    const std::string counter = "checked " + std::to_string(done);
    // The folder being scanned; a file named on the command line shows as it is.
    console_.ShowProgress(counter, std::string_view(row.path).substr(0, row.path.rfind('/')));
}

std::uint32_t CliReport::Label(ControlId id) const {
    const auto it = labels_.find(id);
    return it != labels_.end() ? it->second : 0;
}
