#pragma once

#include "scan/scan_run.h"

// The cure request of a double click in the results list: takes the marked row of the scan's
// window, asks the user, and cures the row's file through CureFile. Runs on the interface
// thread.
void OnDblclkResults(ScanRun& scan);
