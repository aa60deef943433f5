#pragma once

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/scripted_prompter.h"
#include "ui/scan_dlg.h"

namespace testing_support {

// A main window for a test: shown, active, answering through its own ScriptedPrompter.
class DialogFixture {
  public:
    DialogFixture();
    ~DialogFixture();

    ScriptedPrompter prompter;
    CScanDlg dlg{&prompter};
};

// The text of the control `id` (a label or a button).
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
// Double-clicks row `row` of the results list with the mouse.
void DoubleClickRow(CScanDlg& dlg, int row);

// File contents that hold the signature of virus `virus` (0..5) behind a few harmless bytes.
std::string InfectedSample(int virus);

}  // namespace testing_support
