#include "scan/scan_target.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "engine/scan_file.h"
#include "engine/signatures.h"
#include "platform/file_find.h"
#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "scan/status_texts.h"
#include "scan/walk.h"

namespace {

enum class TargetKind { Folder, UnlistableFolder, File };

TargetKind KindOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        // Missing, dangling and special paths too: the file scan turns them into an
        // access-error row without blocking on them.
        return TargetKind::File;
    }
    platform::FileFind probe;
    return probe.FindFile(path) ? TargetKind::Folder : TargetKind::UnlistableFolder;
}

const char* StatusText(int result) {
    if (result == SCAN_ACCESS_ERROR) {
        return kStatusAccessError;
    }
    if (result == SCAN_CLEAN) {
        return kStatusOk;
    }
    return g_virusNames[result];
}

void SendRow(const std::string& path, int result, const platform::FileId& id) {
    FileUpdate update;
    update.progressPos = g_wFiles;
    update.row = std::make_shared<ResultRow>();
    update.row->index = g_wFiles;
    update.row->path = path;
    update.row->id = id;
    update.row->status = StatusText(result);
    if (result >= 0) {
        update.infected = ++g_wInfected;
    }
    update.checked = ++g_wFiles;
    g_scanHold.WaitWhileHeld();
    g_hDlg->AddFileResult(update);
}

}  // namespace

void CountTarget(const std::string& path) {
    if (KindOf(path) == TargetKind::Folder) {
        CountFiles(path);
    } else {
        ++g_wFiles;
    }
}

void ScanTarget(const std::string& path) {
    if (!g_bScanning.load()) {
        return;
    }
    switch (KindOf(path)) {
        case TargetKind::Folder:
            ScanFolder(path);
            break;
        case TargetKind::UnlistableFolder:
            SendRow(path, SCAN_ACCESS_ERROR, {});
            break;
        case TargetKind::File: {
            platform::FileId id;
            const int result = ScanFileAt(AT_FDCWD, path.c_str(), &id, &g_bAbort);
            SendRow(path, result, id);
            break;
        }
    }
}
