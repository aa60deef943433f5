#pragma once

#include "cure/cure_target.h"
#include "scan/scan_run.h"

// Virus 5, "Windows 9x-virus": takes the last section of a PE32 program to be the virus, drops
// it from the section table, takes its virtual size off SizeOfImage, computes the entry point
// afresh from the value d kept 9 bytes into the section, and cuts the file where the section's
// raw data begins. A file that cannot be opened for writing is left unchanged with its row and
// the counters. So is a file that is not laid out as such a program (the last section's raw
// data must be the last of any section's, with the signature in it), or whose headers a cure cut
// short changed in a way its note does not vouch for; the user is told why.
void CureWin9xVirus(ScanRun& scan, const CureTarget& target, const RowRef& row);
