#include "scan/scan_rows.h"

#include <memory>
#include <utility>

#include "engine/scan_file.h"
#include "engine/signatures.h"
#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "scan/status_texts.h"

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

RowRef NewRow(std::string path, const char* status) {
    auto row = std::make_shared<ResultRow>();
    row->index = g_wFiles + g_nFolderRows;
    row->path = std::move(path);
    row->status = status;
    return row;
}

}  // namespace

void ReportFile(std::string path, int result, const platform::FileId& id) {
    FileUpdate update;
    update.progressPos = g_wFiles;
    update.row = NewRow(std::move(path), StatusText(result));
    update.row->id = id;
    if (result >= 0) {
        update.infected = ++g_wInfected;
    }
    update.checked = ++g_wFiles;
    g_scanHold.WaitWhileHeld();
    g_hDlg->AddFileResult(update);
}

void ReportUnlistableFolder(std::string path) {
    const RowRef row = NewRow(std::move(path), kStatusAccessError);
    ++g_nFolderRows;
    g_scanHold.WaitWhileHeld();
    g_hDlg->AddFolderResult(row);
}
