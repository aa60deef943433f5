#pragma once

#include "scan/scan_report.h"
#include "scan/window_requests.h"

// The main window: it shows what the scan reports and answers what the scan is asked.
class ScanWindow : public ScanReport, public WindowRequests {};
