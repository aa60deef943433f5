#pragma once

#include "cure/cure_target.h"
#include "scan/scan_run.h"

// The endings that every cure shares; each reports the outcome for the row and moves the
// scan's counters.

// The program was put back under the row's name: "Вылечен", and the cured counter rises.
void ReportCured(ScanRun& scan, const RowRef& row);

// The file itself was restored in place: "Вылечен" in its row and in every other row of the
// same file (another name of it, or the same name reached again through a linked folder) that
// still names a virus; the cured counter rises once.
void ReportCuredInPlace(ScanRun& scan, const RowRef& row);

// Nothing is left to restore: the file is removed ("Неизлечим, удалён", the deleted counter
// rises), or shown as "Ошибка доступа, пропущен" when the removal fails. A file that has
// become another one since the scan is left alone.
void DeleteIncurable(ScanRun& scan, const CureTarget& target, const RowRef& row);

// The program was put back, but it may not last through a crash: "Ошибка доступа, пропущен".
void ReportAccessError(ScanRun& scan, const RowRef& row);

// A cure failed after it had changed the file in place, past the point where a later cure
// could finish it: "Ошибка доступа, пропущен" in every row of the file, no counter.
void ReportAccessErrorInPlace(ScanRun& scan, const RowRef& row);
