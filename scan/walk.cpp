#include "scan/walk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/scan_file.h"
#include "engine/signatures.h"
#include "platform/file_find.h"
#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "scan/status_texts.h"

namespace {

// The folders on the current walk path, to keep a link back to one of them from being
// walked again and again.
using Ancestors = std::vector<platform::FileId>;

bool EndsWithCaseless(const std::string& path, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (path.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        char c = path[path.size() - n + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

bool IsCandidate(const std::string& path) {
    return EndsWithCaseless(path, ".exe") || EndsWithCaseless(path, ".com");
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

// Walks one folder, and depth-first every folder below it. A candidate handler that returns
// false ends this level; the level above goes on with its own next entry.
template <typename OnCandidate>
void WalkLevel(const std::string& folder, Ancestors& ancestors, OnCandidate& onCandidate) {
    platform::FileFind find;
    if (!find.FindFile(folder)) {
        return;
    }
    if (std::find(ancestors.begin(), ancestors.end(), find.FolderId()) != ancestors.end()) {
        return;
    }
    ancestors.push_back(find.FolderId());
    bool more = true;
    while (more && !g_bAbort.load(std::memory_order_relaxed)) {
        more = find.FindNextFile();
        if (find.IsDots()) {
            continue;
        }
        if (find.IsDirectory()) {
            WalkLevel(find.GetFilePath(), ancestors, onCandidate);
            continue;
        }
        std::string path = find.GetFilePath();
        if (IsCandidate(path) && !onCandidate(find, std::move(path))) {
            break;
        }
    }
    ancestors.pop_back();
}

}  // namespace

void CountFiles(std::string folder) {
    Ancestors ancestors;
    auto count = [](const platform::FileFind&, std::string) {
        ++g_wFiles;
        return true;
    };
    WalkLevel(folder, ancestors, count);
}

void ScanFolder(std::string folder) {
    Ancestors ancestors;
    auto scan = [](const platform::FileFind& find, std::string path) {
        if (!g_bScanning.load()) {
            return false;
        }
        FileUpdate update;
        update.progressPos = g_wFiles;
        update.row = std::make_shared<ResultRow>();
        update.row->index = g_wFiles;
        const int result = ScanFileAt(find.FolderFd(), find.GetFileName(), &update.row->id);
        update.row->path = std::move(path);
        update.row->status = StatusText(result);
        if (result >= 0) {
            update.infected = ++g_wInfected;
        }
        update.checked = ++g_wFiles;
        g_scanHold.WaitWhileHeld();
        g_hDlg->AddFileResult(update);
        return true;
    };
    WalkLevel(folder, ancestors, scan);
}
