#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "scan/scan_report.h"
#include "scan/window_requests.h"
#include "ui/progress_display.h"
#include "ui/worker_handover.h"

class QProgressBar;
class QTimer;
class QWidget;
class Prompter;
class RenderedDialog;
class ResultsModel;
class ResultsView;

// The main window's controls as the scan sees them. Calls from the interface thread change the
// controls at once; calls from the worker are handed over to the interface thread in their
// order. The worker waits until its call has been carried out, except for a file's update (its
// row, progress and counters), which it hands over and leaves: the interface thread takes the
// updates in at display rate, all at once, and shows them at the end of that run in one repaint.
// A run of updates costs the two threads one call between them, not one a file.
// In a scan of small files the controls would otherwise repaint for every file, and in a scan of
// large ones the painting would take the processor from the scan. Every other call shows at once
// and drops what its control still held.
class DialogScanWindow : public ScanReport, public WindowRequests {
  public:
    struct Controls {
        QWidget& owner;  // the window that owns the questions and the browser
        const RenderedDialog& rendered;
        ResultsModel& results;
        ResultsView& list;
        QProgressBar& progress;
        QTimer& scanTimer;
        Prompter& prompter;
    };

    explicit DialogScanWindow(Controls controls);

    // From now on the worker's calls change nothing: the window is closing.
    void Close();
    // Until it is taken or withdrawn (nullopt), the next request for a folder gets `folder`
    // without showing the browser: a folder handed over on the command line or dropped on the
    // window.
    void HandOverFolder(std::optional<std::string> folder) { handedFolder_ = std::move(folder); }
    // Shows in the empty list the folder the walk was in last, while a scan runs: called with
    // each tick of the scan timer, so a walk that meets no candidate for long is seen to move.
    void ShowWalkedFolder();
    // The user stopped the running scan: its end says so. Told on the interface thread as the
    // Stop question is answered, which can come before the worker has begun.
    void MarkStopped() { stopped_ = true; }

    void SetDlgItemInt(ControlId id, std::uint32_t value) override;
    void SetDlgItemText(ControlId id, std::string_view text) override;
    void SetProgressRange(std::uint32_t upper) override;
    void SetProgressPos(std::uint32_t pos) override;
    void AddFileResult(const FileUpdate& update) override;
    void AddFileProgress(std::uint32_t pos, std::uint32_t part) override;
    void AddFolderResult(const RowRef& row) override;
    // An Unchanged outcome shows its notice in a message box.
    void SetItemStatus(const RowRef& row, CureOutcome outcome, std::string_view notice) override;
    void EnterFolder(std::string_view folder) override;
    void SetTimer() override;
    void KillTimer() override;

    // The questions and notices quote paths: they are shown as DisplayMessage shows them.
    bool AskOkCancel(std::string_view text, std::string_view caption, MessageIcon icon) override;
    void ShowNotice(std::string_view text) override;
    std::optional<std::string> BrowseForFolder(std::string_view title) override;
    RowRef GetSelectionMark() override;
    void DeleteAllItems() override;

  private:
    // Runs `change` on the interface thread and returns its result (a default one once the
    // window is closing and the call came from the worker). On the interface thread it runs
    // after every update the worker has handed over so far.
    template <typename F>
    auto Apply(F&& change) {
        using Result = decltype(change());
        if (std::this_thread::get_id() == interfaceThread_) {
            handover_.Drain();
            return change();
        }
        if constexpr (std::is_void_v<Result>) {
            handover_.Call([&] { change(); });
        } else {
            Result result{};
            handover_.Call([&] { result = change(); });
            return result;
        }
    }
    // A file's part read so far (AddFileProgress).
    struct FileProgress {
        std::uint32_t pos = 0;
        std::uint32_t part = 0;
    };
    // What the worker hands over without waiting: a file's update, a part of a file read, or a
    // row that moves no counter.
    using LaterUpdate = std::variant<FileUpdate, FileProgress, RowRef>;

    // Takes `update` in at once on the interface thread. From the worker it joins the updates
    // pending for the interface thread, which takes them all in with one call at display rate,
    // and the worker goes on; it waits only once kMaxPendingUpdates are pending.
    void HandOver(LaterUpdate update);
    // Interface thread: takes in the updates pending, in their order.
    void TakePending();
    // Holds what `update` changes until the end of the run that takes it in.
    void TakeIn(LaterUpdate& update);

    void ShowNumber(ControlId id, std::uint32_t value);
    // Shows the files' updates held so far.
    void ShowFileUpdates();
    std::optional<std::uint32_t>* HeldNumber(ControlId id);

    Controls controls_;
    ProgressDisplay progress_;
    std::optional<std::uint32_t> heldChecked_;
    std::optional<std::uint32_t> heldInfected_;
    std::optional<std::string> handedFolder_;
    bool stopped_ = false;
    // The folder the walk entered last, written by the worker.
    std::mutex walkedMutex_;
    std::string walkedFolder_;
    // Where the browser opens: the user's home, then the folder chosen last.
    std::string lastFolder_;
    // Updates the worker has handed over and the interface thread has not taken in yet: a
    // call taking them in is on its way whenever there are any. `taking_` is the interface
    // thread's, swapped with them so that neither side allocates once both have grown.
    std::mutex pendingMutex_;
    std::vector<LaterUpdate> pending_;
    std::vector<LaterUpdate> taking_;
    bool closed_ = false;  // with pendingMutex_ held
    const std::thread::id interfaceThread_;
    WorkerHandover handover_;
};
