#include "scan/walk.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scan_file.h"
#include "engine/signatures.h"
#include "platform/file_find.h"
#include "platform/path_suffix.h"
#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "scan/status_texts.h"

namespace {

// The folders on the current walk path. A link back to one of them is not entered again,
// which would repeat the same folders until the paths grew past every limit.
using Ancestors = std::vector<platform::FileId>;

// The candidate test is on the last four characters of the full path. Those are the name's own
// when it has four or more; a shorter name puts the separator among them, which neither suffix
// holds. So the name decides alone, and no path is built for an entry that is skipped.
bool IsCandidate(std::string_view name) {
    return platform::EndsWithAsciiCaseless(name, ".exe") ||
           platform::EndsWithAsciiCaseless(name, ".com");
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

// Walks the open folder `find`, and depth-first every folder below it. A candidate handler
// that returns false ends this level; the level above goes on with its own next entry.
template <typename OnCandidate>
void WalkLevel(platform::FileFind& find, Ancestors& ancestors, OnCandidate& onCandidate) {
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
            platform::FileFind subfolder;
            if (subfolder.FindFile(find)) {
                WalkLevel(subfolder, ancestors, onCandidate);
            }
            continue;
        }
        if (IsCandidate(find.FileName()) && !onCandidate(find)) {
            break;
        }
    }
    ancestors.pop_back();
}

template <typename OnCandidate>
void Walk(const std::string& folder, OnCandidate onCandidate) {
    platform::FileFind find;
    if (!find.FindFile(folder)) {
        return;
    }
    Ancestors ancestors;
    WalkLevel(find, ancestors, onCandidate);
}

}  // namespace

void CountFiles(std::string folder) {
    Walk(folder, [](const platform::FileFind&) {
        ++g_wFiles;
        return true;
    });
}

void ScanFolder(std::string folder) {
    Walk(folder, [](const platform::FileFind& find) {
        if (!g_bScanning.load()) {
            return false;
        }
        FileUpdate update;
        update.progressPos = g_wFiles;
        update.row = std::make_shared<ResultRow>();
        update.row->index = g_wFiles;
        const int result =
            ScanFileAt(find.FolderFd(), find.GetFileName(), &update.row->id, &g_bAbort);
        update.row->path = find.GetFilePath();
        update.row->status = StatusText(result);
        if (result >= 0) {
            update.infected = ++g_wInfected;
        }
        update.checked = ++g_wFiles;
        g_scanHold.WaitWhileHeld();
        g_hDlg->AddFileResult(update);
        return true;
    });
}
