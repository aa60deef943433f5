/*
 * Keeps a scan's infected rows behind one mutex, so the worker can append while the interface
 * thread takes copies.
 */
#include "scan/scan_run.h"

#include <utility>

#include "platform/processors.h"

unsigned ScanRun::Threads() const {
    return scanThreads != 0 ? scanThreads : platform::UsableProcessorCount();
}

void ScanRun::AddInfectedRow(RowRef row) {
    std::lock_guard lock(infectedRowsMutex_);
    infectedRows_.push_back(std::move(row));
}

std::vector<RowRef> ScanRun::InfectedRows() const {
    std::lock_guard lock(infectedRowsMutex_);
    // The copy shares the rows themselves, so a caller can go through it unlocked while the list
    // grows.
    return infectedRows_;
}

std::vector<RowRef> ScanRun::InfectedRowsOf(const platform::FileId& id) const {
    std::lock_guard lock(infectedRowsMutex_);
    std::vector<RowRef> rows;
    for (const RowRef& row : infectedRows_) {
        if (row->id == id) {
            rows.push_back(row);
        }
    }
    return rows;
}

void ScanRun::Reset() {
    // These first four counters are plain integers outside the lock, so no worker may be counting
    // during a reset.
    files = 0;
    infected = 0;
    uncountedRows = 0;
    walked = 0;
    seconds = 0;
    cured = 0;
    deleted = 0;
    std::lock_guard lock(infectedRowsMutex_);
    infectedRows_.clear();
}
