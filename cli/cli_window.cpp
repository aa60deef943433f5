#include "cli/cli_window.h"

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
    WriteStatusLine(row);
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
    WriteStatusLine(*row);
}

RowRef CliWindow::GetSelectionMark() {
    return nullptr;
}

void CliWindow::SetItemStatus(const RowRef& row, std::string_view status) {
    row->status = status;
    WriteStatusLine(*row);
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
    std::string text;
    const auto add = [&text](const char* caption, std::uint32_t value) {
        text.append(caption).append(" ").append(std::to_string(value)).append("\n");
    };
    add("Проверено:", Label(IDC_CHECKED));
    add("Инфицированных:", Label(IDC_INFECTED));
    add("Исцелено:", Label(IDC_CURED));
    add("Удалено:", Label(IDC_DELETED));
    add("Время проверки:", secondsElapsed_);
    console_.Write(text);
}

int CliWindow::ExitStatus() const {
    if (foundInfected_) {
        return 1;
    }
    return hadAccessError_ ? 2 : 0;
}

void CliWindow::WriteStatusLine(const ResultRow& row) {
    if (row.status == kStatusAccessError) {
        hadAccessError_ = true;
    }
    line_.assign(row.path).append("\t").append(row.status).append("\n");
    console_.Write(line_);
}

void CliWindow::ShowProgress(const ResultRow& row, std::uint32_t done) {
    std::string line = std::to_string(done) + "/" + std::to_string(progressRange_) + "  ";
    line.append(row.path, 0, row.path.rfind('/'));
    console_.ShowProgress(line);
}

std::uint32_t CliWindow::Label(ControlId id) const {
    const auto it = labels_.find(id);
    return it != labels_.end() ? it->second : 0;
}
