#include "scan/scan_rows.h"

#include <memory>
#include <utility>

namespace {

RowRef NewRow(const ScanRun& scan, std::string path, const RowResult& result) {
    auto row = std::make_shared<ResultRow>();
    row->index = scan.files + scan.folderRows;
    row->path = std::move(path);
    row->result = result;
    return row;
}

}  // namespace

void ReportFile(ScanRun& scan, std::string path, const ScanResult& result,
                const platform::FileId& id, const FileOrigin& origin) {
    FileUpdate update;
    update.progressPos = scan.files;
    update.row = NewRow(scan, std::move(path), RowResult::Of(result));
    update.row->id = id;
    update.row->origin = origin;
    if (update.row->result.outcome == RowOutcome::Infected) {
        update.infected = ++scan.infected;
        scan.AddInfectedRow(update.row);
    }
    update.checked = ++scan.files;
    scan.Report().AddFileResult(update);
}

void ReportUnlistableFolder(ScanRun& scan, std::string path, const NotChecked& why) {
    const RowRef row = NewRow(scan, std::move(path), RowResult::Unchecked(why));
    ++scan.folderRows;
    scan.Report().AddFolderResult(row);
}
