#pragma once

#include <cstdint>

#include "cure/cure_target.h"
#include "scan/scan_run.h"

// The cures of the DOS viruses. Each works on a target that still is the file the scan found
// infected; the target's size is the S of the layouts below (-1 when it cannot be read).

// Virus 0, "COM virus": puts the three bytes saved at body offset 306 back at offset 0 and cuts
// off the 733-byte body appended to the program. Smaller files are left as they are.
void CureComVirus(ScanRun& scan, const CureTarget& target, const RowRef& row);

// Virus 3, "Companion": puts the program kept in the OVL file beside an infected ".exe" back in
// its place, its first 10 bytes complemented back; deletes the file where there is no OVL file.
void CureCompanion(ScanRun& scan, const CureTarget& target, const RowRef& row);

// The bytes of the "Parasitic" virus's body, at the end of the file it infects.
inline constexpr std::int64_t kParasiticBody = 815;

// Virus 4, "Parasitic": puts the entry values saved at body offset 86 back into the MZ header,
// cuts off the 815-byte body and sets the page counts for the new size; deletes a file no
// larger than the body, which holds no program.
void CureParasitic(ScanRun& scan, const CureTarget& target, const RowRef& row);
