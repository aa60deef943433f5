#pragma once

#include "cure/cure_target.h"
#include "scan/scan_run.h"

// Virus 5, "Windows 9x-virus": takes the last section of a PE32 program to be the virus, drops
// it from the section table, takes its virtual size off SizeOfImage, computes the entry point
// afresh from the value d kept 9 bytes into the section, and cuts the file where the section's
// raw data begins. A file that cannot be opened for writing, or that is not laid out as such a
// program, is left unchanged with its row and the counters.
void CureWin9xVirus(ScanRun& scan, const CureTarget& target, const RowRef& row);
