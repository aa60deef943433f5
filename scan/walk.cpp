#include "scan/walk.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "engine/scan_file.h"
#include "inside/archive_names.h"
#include "scan/archive_rows.h"
#include "scan/folder_stack.h"
#include "scan/scan_rows.h"

// The candidate test is on the last four characters of the full path. Those are the name's own
// when it has four or more; a shorter name puts the separator among them, which neither suffix
// holds. So the name decides alone, and no path is built for an entry that is skipped.
bool IsCandidate(std::string_view name) {
    return inside::IsProgramName(name);
}

namespace {

// Whether the walk opens a file of this name: a program, or an archive or disk image where the
// scan looks inside them. The test is on the name alone, as the candidate test is.
bool IsOpened(const ScanRun& scan, std::string_view name) {
    return IsCandidate(name) || (scan.archives && inside::IsContainerName(name));
}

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
    NotChecked whyOther{NotCheckedReason::NotRegular};  // Other: why it is never opened
};

// An entry that could not be looked at: a dangling link, or a failure of the system.
Found NotLookedAt(int error) {
    return {Kind::Other, {}, NotChecked::FromErrno(error)};
}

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
        return NotLookedAt(errno);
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
                return {Kind::File, {{folders.Id().dev, entry.ino}, false}};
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
        return NotLookedAt(errno);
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
            if (const int error = folders.ListingError(); error != 0) {
                pass.OnUnlistable(folders.Path(), NotChecked::FromErrno(error));
            }
            folders.Pop();
            continue;
        }
        if (entry.IsDots()) {
            continue;
        }
        // Known as a file from the listing: most entries end at the name test.
        if (entry.type != DT_DIR && entry.type != DT_LNK && entry.type != DT_UNKNOWN &&
            !IsOpened(scan, entry.name)) {
            continue;
        }
        const Found found = Classify(folders, entry);
        if (found.kind == Kind::Folder) {
            if (IsExcluded(scan, entry.name)) {
                continue;
            }
            if (folders.Push(entry.name, found.seen.throughLink) ==
                FolderStack::Enter::Unlistable) {
                const NotChecked why = NotChecked::FromErrno(errno);
                pass.OnUnlistable(folders.PathOf(entry.name), why);
            }
            if (scan.report != nullptr) {
                scan.report->EnterFolder(folders.Path());
            }
        } else if (found.kind != Kind::Skip && IsOpened(scan, entry.name)) {
            pass.OnCandidate(folders, entry, found);
        }
    }
}

struct CountingPass {
    ScanRun& scan;

    void OnCandidate(FolderStack&, const platform::FolderEntry&, const Found&) { ++scan.files; }
    void OnUnlistable(const std::string&, const NotChecked&) {}
};

// Runs `open`, an opening of a candidate of the innermost folder that gives what it opened or
// why it could not. When the process has run out of descriptors (others than the walk hold
// them too), the walk gives back the handle of its shallowest open folder and the candidate is
// opened again, for as long as it has one to give.
template <typename Open>
auto OpenedAfterFreeingFolder(FolderStack& folders, const Open& open) {
    for (;;) {
        auto result = open();
        if (result.why.reason != NotCheckedReason::TooManyOpenFiles || !folders.CloseShallowest()) {
            return result;
        }
    }
}

struct ScanningPass {
    ScanRun& scan;

    void OnCandidate(FolderStack& folders, const platform::FolderEntry& entry, const Found& found) {
        if (!IsCandidate(entry.name)) {
            OnArchive(folders, entry, found);
            return;
        }
        platform::OpenedFile opened;
        ScanResult result = ScanResult::Failed(found.whyOther);
        if (found.kind == Kind::File) {
            const std::string name(entry.name);
            result = OpenedAfterFreeingFolder(folders, [&] {
                return ScanSeenFile(folders.Fd(), name.c_str(), found.seen, &opened, &scan.scanning,
                                    &scan.helper);
            });
            // A read cut short by Stop is no finding about the file: it is not listed.
            if (result.Unchecked() && !scan.scanning.load()) {
                return;
            }
        }
        const FileOrigin origin{opened.stamp, folders.Id(),
                                static_cast<std::uint32_t>(folders.RootLength())};
        ReportFile(scan, folders.PathOf(entry.name), result, opened.id, origin);
    }

    void OnArchive(FolderStack& folders, const platform::FolderEntry& entry, const Found& found) {
        ResultRow archive;
        archive.path = folders.PathOf(entry.name);
        archive.origin = {{}, folders.Id(), static_cast<std::uint32_t>(folders.RootLength())};
        const std::string name(entry.name);
        const OpenedForScan file =
            found.kind == Kind::File
                ? OpenedAfterFreeingFolder(
                      folders, [&] { return OpenSeenFile(folders.Fd(), name.c_str(), found.seen); })
                : OpenedForScan{-1, {}, found.whyOther};
        ScanArchiveAt(scan, file, std::move(archive));
    }

    void OnUnlistable(const std::string& path, const NotChecked& why) {
        if (scan.scanning.load()) {
            ReportUnlistableFolder(scan, path, why);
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
