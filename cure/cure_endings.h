#pragma once

#include <string>
#include <string_view>

#include "cure/cure_target.h"
#include "scan/scan_run.h"

// The endings that every cure shares; each reports the outcome for the row and moves the
// scan's counters once. An ending that changed the file itself reports to every row of the
// file. One that removed the target's entry or put another file under its name reports to every
// row of that entry (the same path named twice, or spelled otherwise): rows of the file's other
// names keep their virus, as those names still hold it.

// The program was put back under the target's name: "Вылечен", and the cured counter rises.
// `notice`, when not empty, tells the user what did not go as it should on the way (an OVL file
// left behind, attributes that could not be copied).
void ReportCured(ScanRun& scan, const CureTarget& target, const RowRef& row,
                 std::string_view notice = {});

// The file itself was restored in place: "Вылечен" in its row and in every other row of the
// same file (another name of it, or the same name reached again through a linked folder) that
// still names a virus; the cured counter rises once.
void ReportCuredInPlace(ScanRun& scan, const RowRef& row, std::string_view notice = {});

// Nothing is left to restore: the file leaves its place ("Неизлечим, удалён", the deleted
// counter rises), into the scan's quarantine where it has one, otherwise removed for good; or
// it is shown as "Ошибка доступа, пропущен" with the reason when it cannot leave. A file that
// has become another one since the scan is left alone.
void DeleteIncurable(ScanRun& scan, const CureTarget& target, const RowRef& row);

// The entry could not be removed: "Ошибка доступа, пропущен", with `notice` saying why.
void ReportAccessError(ScanRun& scan, const CureTarget& target, const RowRef& row,
                       std::string_view notice = {});

// The cure left the file as it was: the row keeps its virus name, and the user is told why in
// one line: `why`, the system's reason for `error` where it is not 0, and the row's path.
void ReportLeftAlone(ScanRun& scan, const RowRef& row, std::string_view why, int error = 0);

// A notice that goes with another outcome: `why`, the system's reason for `error` where it is
// not 0, and the path, in one line.
std::string CureNotice(std::string_view why, int error, const std::string& path);

// A cure failed after it had changed the file in place, past the point where a later cure
// could finish it: "Ошибка доступа, пропущен" in every row of the file, no counter.
void ReportAccessErrorInPlace(ScanRun& scan, const RowRef& row, std::string_view notice);

// A cure changed the open file `fd` and then stopped short of its outcome, or removed one of
// its names: the rows of the file take its size and times as they are now. The only change
// since the scan is the cure's own, so a later request may finish what it began.
void RememberOwnChange(ScanRun& scan, int fd, const platform::FileId& id);
