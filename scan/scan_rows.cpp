/*
 * Builds the rows of a pass and moves the counters that go with them, on the worker thread. Each
 * report makes its row first, then counts it through one of two paths, counted or uncounted, and
 * hands it to ScanRun::Report(), which waits while the Stop question is up.
 */
#include "scan/scan_rows.h"

#include <memory>
#include <utility>

namespace {

RowRef NewRow(const ScanRun& scan, std::string path, const RowResult& result) {
    auto row = std::make_shared<ResultRow>();
    // Taken before either counter moves: with 5 files and 2 uncounted rows the index is 7, and
    // counting this row makes the next one 8.
    row->index = scan.files + scan.uncountedRows;
    row->path = std::move(path);
    row->result = result;
    return row;
}

void AddCounted(ScanRun& scan, const RowRef& row, std::uint32_t progressPos) {
    FileUpdate update;
    update.progressPos = progressPos;
    update.row = row;
    if (row->result.outcome == RowOutcome::Infected) {
        update.infected = ++scan.infected;
        // Listed before it is reported, so whoever reacts to the report already finds the row in
        // InfectedRows().
        scan.AddInfectedRow(row);
    }
    update.checked = ++scan.files;
    scan.Report().AddFileResult(update);
}

void AddUncounted(ScanRun& scan, const RowRef& row, bool folder) {
    ++scan.uncountedRows;
    if (folder) {
        scan.Report().AddFolderResult(row);
    } else {
        scan.Report().AddUncheckedResult(row);
    }
}

}  // namespace

void ReportFile(ScanRun& scan, std::string path, const ScanResult& result,
                const platform::FileId& id, const FileOrigin& origin) {
    const RowRef row = NewRow(scan, std::move(path), RowResult::Of(result));
    row->id = id;
    row->origin = origin;
    // The update carries the position before the increment: the first file reports 0 and leaves
    // walked at 1.
    AddCounted(scan, row, scan.walked++);
}

void ReportMember(ScanRun& scan, const ResultRow& archive, std::vector<std::string> members,
                  const ScanResult& result) {
    const RowRef row = NewRow(scan, archive.path, RowResult::Of(result));
    row->members = std::move(members);
    row->id = archive.id;
    row->origin = archive.origin;
    if (result.Unchecked()) {
        AddUncounted(scan, row, false);
    } else {
        // walked is not advanced here, so all members of one archive share its position.
        AddCounted(scan, row, scan.walked);
    }
}

void ReportUnlistableFolder(ScanRun& scan, std::string path, const NotChecked& why) {
    AddUncounted(scan, NewRow(scan, std::move(path), RowResult::Unchecked(why)), true);
}
