#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scan/scan_report.h"
#include "scan/window_requests.h"

namespace testing_support {

// A window for tests: records every call as one line of text, in order, keeps the rows, and
// answers questions and the folder browser from scripted answers (OK and cancelled by
// default). Calls may come from the worker thread.
class RecordingWindow : public ScanReport, public WindowRequests {
  public:
    void SetDlgItemInt(ControlId id, std::uint32_t value) override;
    void SetDlgItemText(ControlId id, std::string_view text) override;
    void SetProgressRange(std::uint32_t upper) override;
    void SetProgressPos(std::uint32_t pos) override;
    void AddFileResult(const FileUpdate& update) override;
    // Recorded as "part <pos> <part>".
    void AddFileProgress(std::uint32_t pos, std::uint32_t part) override;
    void AddFolderResult(const RowRef& row) override;
    // A changed status is recorded as "status", and a notice that goes with it as "notice".
    void SetItemStatus(const RowRef& row, CureOutcome outcome, std::string_view notice) override;
    void SetTimer() override;
    void KillTimer() override;

    bool AskOkCancel(std::string_view text, std::string_view caption, MessageIcon icon) override;
    void ShowNotice(std::string_view text) override;
    std::optional<std::string> BrowseForFolder(std::string_view title) override;
    RowRef GetSelectionMark() override;
    void DeleteAllItems() override;

    // Scripted answers, taken in order; when none is left: OK, and a cancelled browser.
    void QueueAnswer(bool ok);
    void QueueFolder(std::optional<std::string> folder);
    // Runs while a question is up (after it was recorded), before its answer is returned.
    void OnQuestion(std::function<void()> hook);
    void MarkRow(std::optional<std::uint32_t> index);
    // Runs on the calling thread after every recorded call, with the call's line.
    void OnCall(std::function<void(const std::string&)> hook);

    std::vector<std::string> Calls() const;
    std::vector<RowRef> Rows() const;
    // The current texts of the labels and the Check button, "0" and "Проверить..." at first.
    std::string Label(ControlId id) const;
    bool TimerRunning() const;

  private:
    template <typename F>
    auto Locked(F&& f) const {
        std::lock_guard lock(mutex_);
        return f();
    }
    void Record(std::string call);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<RowRef> rows_;
    std::map<int, std::string> labels_;
    std::deque<bool> answers_;
    std::deque<std::optional<std::string>> folders_;
    std::function<void()> questionHook_;
    std::function<void(const std::string&)> callHook_;
    std::optional<std::uint32_t> mark_;
    bool timer_ = false;
};

}  // namespace testing_support
