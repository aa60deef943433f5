#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/scripted_prompter.h"
#include "ui/scan_dlg.h"

namespace testing_support {

// Stands in for the desktop's services: records every URL and answers `succeed`.
class RecordingDesktop : public Desktop {
  public:
    bool OpenUrl(const QUrl& url) override {
        opened.push_back(url);
        return succeed;
    }

    std::vector<QUrl> opened;
    bool succeed = true;
};

// A main window for a test: shown, active, answering through its own ScriptedPrompter and
// RecordingDesktop, its scan timer ticking every `scanTimerInterval`.
class DialogFixture {
  public:
    explicit DialogFixture(std::chrono::milliseconds scanTimerInterval = kScanTimerInterval);
    ~DialogFixture();

    ScriptedPrompter prompter;
    RecordingDesktop desktop;
    CScanDlg dlg;
};

// Holds the window's scan after its first `rows` rows while it runs, until Release(): the scan
// stands still part-way, however fast the machine. The scan runs on one thread meanwhile, so
// that it opens and reports its files in walk order, and every open after the first `rows` is
// held. Stopping the scan or closing the window lets the held open go on. The scan must have
// ended before it goes.
class HeldOpens {
  public:
    explicit HeldOpens(int rows);
    HeldOpens(const HeldOpens&) = delete;
    HeldOpens& operator=(const HeldOpens&) = delete;
    ~HeldOpens();

    void Release();

  private:
    const int through_;
    const unsigned threadsBefore_;
    std::atomic<int> opens_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

// `text` as it reads on screen: a mnemonic's marker dropped, "&&" shown as "&".
QString WithoutMnemonic(QString text);
// The text of the control `id` (a label or a button), as it reads on screen.
QString ControlText(const CScanDlg& dlg, int id);
// Presses the Check button as a mouse click would.
void ClickCheck(CScanDlg& dlg);
// Starts a scan of `folder` through the Check button and the folder browser.
void StartScan(DialogFixture& fixture, const std::string& folder);
// Keeps the interface thread going until the worker has returned and the window shows all that
// the scan sent it.
void WaitForScanEnd(CScanDlg& dlg);
// Lets the interface thread carry out what is waiting for it, once.
void ProcessEventsOnce();
// Every row the list holds: its path bytes and its status.
std::vector<std::pair<std::string, std::string>> HeldRows(const CScanDlg& dlg);
// The same, sorted, for comparisons that do not depend on the folder enumeration order.
std::vector<std::pair<std::string, std::string>> SortedRows(const CScanDlg& dlg);
// Double-clicks row `row` (in the list's order) of the results list with the mouse.
void DoubleClickRow(CScanDlg& dlg, int row);
// Appends rows (path, status) as the scan does, and waits until the list shows them.
void AddRows(CScanDlg& dlg, const std::vector<std::pair<std::string, std::string>>& rows);
// The paths in the order the list shows them.
std::vector<std::string> ShownPaths(CScanDlg& dlg);
// Opens the context menu of the list at `where` (viewport coordinates) and chooses the entry
// `choice` (none when empty), both as they read on screen. Returns the entries the menu offered,
// none when it did not open.
QStringList ChooseFromContextMenu(CScanDlg& dlg, QPoint where, const QString& choice);

// File contents that hold the signature of virus `virus` (0..5) behind a few harmless bytes.
std::string InfectedSample(int virus);

}  // namespace testing_support
