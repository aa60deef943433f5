#include "cli/cli_window.h"

#include <utility>

#include "scan/status_texts.h"

void CliWindow::SetDlgItemInt(ControlId id, std::uint32_t value) {
    labels_[id] = value;
}

void CliWindow::SetDlgItemText(ControlId /*id*/, std::string_view /*text*/) {
    // The Check button's text: the command line has no button.
}

void CliWindow::SetProgressRange(std::uint32_t upper) {
    progressRange_ = upper;
}

void CliWindow::SetProgressPos(std::uint32_t /*pos*/) {
    // The progress line counts the files done instead, which it learns with each row.
}

void CliWindow::DeleteAllItems() {
    // Lines already printed stay printed; the command line runs one scan only.
}

void CliWindow::AddFileResult(const FileUpdate& update) {
    const ResultRow& row = *update.row;
    if (row.status == kStatusAccessError) {
        hadAccessError_ = true;
    }
    WriteRowLine(row, LineCause::Scanned, update.infected ? std::string_view(row.status) : "");
    if (update.infected) {
        foundInfected_ = true;
        infectedRows_.push_back(update.row);
        labels_[IDC_INFECTED] = *update.infected;
    }
    labels_[IDC_CHECKED] = update.checked;
    if (console_.ShowsProgress() && console_.ProgressDue()) {
        ShowProgress(row, update.checked);
    }
}

void CliWindow::AddFolderResult(const RowRef& row) {
    hadAccessError_ = true;
    WriteRowLine(*row, LineCause::Unlistable, "");
}

RowRef CliWindow::GetSelectionMark() {
    return nullptr;
}

void CliWindow::SetItemStatus(const RowRef& row, std::string_view status) {
    // Only the cures change a status, and only of a row whose status names its virus.
    const std::string virus = std::move(row->status);
    row->status = status;
    if (row->status == kStatusAccessError) {
        hadAccessError_ = true;
    }
    WriteRowLine(*row, LineCause::Cured, virus);
    // Cures are few and change files: each line is out before the next cure starts, so an
    // interrupted run still shows every change it made.
    console_.Flush();
}

std::vector<RowRef> CliWindow::RowsOfFile(const platform::FileId& id) {
    std::vector<RowRef> rows;
    for (const RowRef& row : infectedRows_) {
        if (row->id == id) {
            rows.push_back(row);
        }
    }
    return rows;
}

void CliWindow::SetTimer() {
    timerStart_ = std::chrono::steady_clock::now();
}

void CliWindow::KillTimer() {
    const auto elapsed = std::chrono::steady_clock::now() - timerStart_;
    secondsElapsed_ = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

bool CliWindow::AskOkCancel(std::string_view /*text*/, std::string_view /*caption*/,
                            MessageIcon /*icon*/) {
    // Nobody is there to answer; a question is declined.
    return false;
}

void CliWindow::ShowNotice(std::string_view text) {
    console_.WriteError(text);
}

std::optional<std::string> CliWindow::BrowseForFolder(std::string_view /*title*/) {
    // The folder comes from the command line.
    return std::nullopt;
}

void CliWindow::WriteCounters() {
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

int CliWindow::ExitStatus() const {
    if (foundInfected_) {
        return 1;
    }
    return hadAccessError_ ? 2 : 0;
}

void CliWindow::WriteRowLine(const ResultRow& row, LineCause cause, std::string_view virus) {
    if (!lines_.rows || (lines_.infectedOnly && row.status == kStatusOk)) {
        return;
    }
    line_.clear();
    lines_.format.AppendRow(line_, row, cause, virus);
    console_.Write(line_);
}

void CliWindow::ShowProgress(const ResultRow& row, std::uint32_t done) {
    const std::string counter = std::to_string(done) + "/" + std::to_string(progressRange_);
    // The folder being scanned; a file named on the command line shows as it is.
    console_.ShowProgress(counter, std::string_view(row.path).substr(0, row.path.rfind('/')));
}

std::uint32_t CliWindow::Label(ControlId id) const {
    const auto it = labels_.find(id);
    return it != labels_.end() ? it->second : 0;
}
