#include "scan/walk.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "engine/scan_file.h"
#include "platform/path_suffix.h"
#include "scan/folder_stack.h"
#include "scan/scan_rows.h"

// The candidate test is on the last four characters of the full path. Those are the name's own
// when it has four or more; a shorter name puts the separator among them, which neither suffix
// holds. So the name decides alone, and no path is built for an entry that is skipped.
bool IsCandidate(std::string_view name) {
    return platform::EndsWithAsciiCaseless(name, ".exe") ||
           platform::EndsWithAsciiCaseless(name, ".com");
}

namespace {

// What an entry is to the walk, known before anything is opened.
enum class Kind {
    Skip,    // a link that is not followed
    Folder,  // walked
    File,    // a regular file: a candidate is opened
    Other,   // anything else (device, FIFO, socket, dangling link): a candidate is never opened
};

struct Found {
    Kind kind = Kind::Other;
    SeenFile seen;
};

Found FromStatus(const struct stat& st, bool throughLink) {
    Found found;
    if (S_ISDIR(st.st_mode)) {
        found.kind = Kind::Folder;
    } else if (S_ISREG(st.st_mode)) {
        found.kind = Kind::File;
    }
    found.seen.id = platform::FileIdOf(st);
    found.seen.throughLink = throughLink;
    return found;
}

// A link is followed only when asked, to what it leads to now.
Found Followed(const FolderStack& folders, const char* name) {
    if (!folders.FollowsLinks()) {
        return {Kind::Skip, {}};
    }
    struct stat st {};
    if (fstatat(folders.Fd(), name, &st, 0) != 0) {
        return {};
    }
    return FromStatus(st, true);
}

// Most entries are known from the listing alone; a followed link, and an entry of a file system
// that does not tell types or the files' own inodes, are looked at once more.
Found Classify(const FolderStack& folders, const platform::FolderEntry& entry) {
    switch (entry.type) {
        case DT_DIR:
            return {Kind::Folder, {}};
        case DT_REG:
            if (folders.EntryInodesExact()) {
                return {Kind::File, {{folders.Id().dev, entry.ino}, false, true}};
            }
            break;
        case DT_LNK:
            return Followed(folders, std::string(entry.name).c_str());
        case DT_UNKNOWN:
            break;
        default:
            return {};
    }
    const std::string name(entry.name);
    struct stat st {};
    if (fstatat(folders.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    return S_ISLNK(st.st_mode) ? Followed(folders, name.c_str()) : FromStatus(st, false);
}

// Whether the walk leaves out the folder `name` below the chosen one.
bool IsExcluded(const ScanRun& scan, std::string_view name) {
    if (scan.excludedFolders.empty()) {
        return false;
    }
    const std::string zName(name);
    return std::any_of(scan.excludedFolders.begin(), scan.excludedFolders.end(),
                       [&zName](const std::string& pattern) {
                           return fnmatch(pattern.c_str(), zName.c_str(), 0) == 0;
                       });
}

// Walks the tree under `folder` depth-first. `pass` is told of every candidate, with what was
// seen of it, and (in a scanning pass) of every folder that could not be listed.
template <typename Pass>
void Walk(const ScanRun& scan, const std::string& folder, Pass& pass) {
    FolderStack folders(scan.followLinks, scan.oneFileSystem);
    if (!scan.scanning.load() || !folders.Open(folder)) {
        return;
    }
    platform::FolderEntry entry;
    while (!folders.Empty()) {
        if (!scan.scanning.load(std::memory_order_relaxed)) {
            return;
        }
        if (!folders.Next(entry)) {
            if (folders.ListingFailed()) {
                pass.OnUnlistable(folders.Path());
            }
            folders.Pop();
            continue;
        }
        if (entry.IsDots()) {
            continue;
        }
        // Known as a file from the listing: most entries end at the name test.
        if (entry.type != DT_DIR && entry.type != DT_LNK && entry.type != DT_UNKNOWN &&
            !IsCandidate(entry.name)) {
            continue;
        }
        const Found found = Classify(folders, entry);
        if (found.kind == Kind::Folder) {
            if (IsExcluded(scan, entry.name)) {
                continue;
            }
            if (folders.Push(entry.name, found.seen.throughLink) ==
                FolderStack::Enter::Unlistable) {
                pass.OnUnlistable(folders.PathOf(entry.name));
            }
            if (scan.report != nullptr) {
                scan.report->EnterFolder(folders.Path());
            }
        } else if (found.kind != Kind::Skip && IsCandidate(entry.name)) {
            pass.OnCandidate(folders, entry, found);
        }
    }
}

struct CountingPass {
    ScanRun& scan;

    void OnCandidate(const FolderStack&, const platform::FolderEntry&, const Found&) {
        ++scan.files;
    }
    void OnUnlistable(const std::string&) {}
};

struct ScanningPass {
    ScanRun& scan;

    void OnCandidate(const FolderStack& folders, const platform::FolderEntry& entry,
                     const Found& found) {
        platform::OpenedFile opened;
        int result = SCAN_ACCESS_ERROR;
        if (found.kind == Kind::File) {
            const std::string name(entry.name);
            result = ScanSeenFile(folders.Fd(), name.c_str(), found.seen, &opened, &scan.scanning,
                                  &scan.helper);
            // A read cut short by Stop is no finding about the file: it is not listed.
            if (result == SCAN_ACCESS_ERROR && !scan.scanning.load()) {
                return;
            }
        }
        const FileOrigin origin{opened.stamp, folders.Id(),
                                static_cast<std::uint32_t>(folders.RootLength())};
        ReportFile(scan, folders.PathOf(entry.name), result, opened.id, origin);
    }

    void OnUnlistable(const std::string& path) {
        if (scan.scanning.load()) {
            ReportUnlistableFolder(scan, path);
        }
    }
};

}  // namespace

void CountFiles(ScanRun& scan, std::string folder) {
    CountingPass pass{scan};
    Walk(scan, folder, pass);
}

void ScanFolder(ScanRun& scan, std::string folder) {
    ScanningPass pass{scan};
    Walk(scan, folder, pass);
}
