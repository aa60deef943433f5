#pragma once

#include "cure/cure_target.h"
#include "scan/scan_window.h"

// The endings that every cure shares; each writes the outcome into the row and the counters.

// The file was restored: "Вылечен", and the cured counter rises.
void ReportCured(const RowRef& row);

// Nothing is left to restore: the file is removed ("Неизлечим, удалён", the deleted counter
// rises), or shown as "Ошибка доступа, пропущен" when the removal fails. A file that has
// become another one since the scan is left alone.
void DeleteIncurable(const CureTarget& target, const RowRef& row);

// A cure failed after it had already changed the file: "Ошибка доступа, пропущен", no counter.
void ReportAccessError(const RowRef& row);
