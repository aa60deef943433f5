#include "scan/scan_rows.h"

#include <memory>
#include <utility>

#include "engine/scan_file.h"
#include "engine/signatures.h"
#include "scan/program_texts.h"

namespace {

const char* StatusText(int result) {
    if (result == SCAN_ACCESS_ERROR) {
        return kStatusAccessError;
    }
    if (result == SCAN_CLEAN) {
        return kStatusOk;
    }
    return g_virusNames[result];
}

RowRef NewRow(const ScanRun& scan, std::string path, const char* status) {
    auto row = std::make_shared<ResultRow>();
    row->index = scan.files + scan.folderRows;
    row->path = std::move(path);
    row->status = status;
    return row;
}

}  // namespace

void ReportFile(ScanRun& scan, std::string path, int result, const platform::FileId& id,
                const FileOrigin& origin) {
    FileUpdate update;
    update.progressPos = scan.files;
    update.row = NewRow(scan, std::move(path), StatusText(result));
    update.row->id = id;
    update.row->origin = origin;
    update.result = result;
    if (result >= 0) {
        update.infected = ++scan.infected;
        scan.AddInfectedRow(update.row);
    }
    update.checked = ++scan.files;
    scan.Report().AddFileResult(update);
}

void ReportUnlistableFolder(ScanRun& scan, std::string path) {
    const RowRef row = NewRow(scan, std::move(path), kStatusAccessError);
    ++scan.folderRows;
    scan.Report().AddFolderResult(row);
}
