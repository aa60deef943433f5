#include "scan/walk.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/scan_file.h"
#include "inside/archive_names.h"
#include "scan/counting_work.h"
#include "scan/folder_stack.h"
#include "scan/scan_pipeline.h"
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

// Enters the subfolder `name` of the innermost folder. When the process has run out of
// descriptors, the pass gives back those it holds, and it is tried again.
template <typename Pass>
FolderStack::Enter Enter(FolderStack& folders, std::string_view name, bool throughLink,
                         Pass& pass) {
    for (;;) {
        const FolderStack::Enter entered = folders.Push(name, throughLink);
        const int error = errno;
        if (entered != FolderStack::Enter::Unlistable || (error != EMFILE && error != ENFILE) ||
            !pass.FreeDescriptors()) {
            errno = error;
            return entered;
        }
    }
}

// Tells the window which folder the walk is in, after each folder entry.
void ReportWalkedFolder(const ScanRun& scan, const FolderStack& folders) {
    if (scan.report != nullptr) {
        scan.report->EnterFolder(folders.Path());
    }
}

// Walks the tree under the open folder of `folders` depth-first. `pass` is told of every
// candidate, with what was seen of it, of every folder entered (after each try to enter one),
// and (in a scanning pass) of every folder that could not be listed.
template <typename Pass>
void Walk(const ScanRun& scan, FolderStack& folders, Pass& pass) {
    platform::FolderEntry entry;
    while (!folders.Empty()) {
        if (!scan.scanning.load(std::memory_order_relaxed)) {
            return;
        }
        if (!folders.Next(entry)) {
            if (const int error = folders.ListingError(); error != 0) {
                pass.OnUnlistable(folders.Path(), NotChecked::FromErrno(error));
            }
            // Descriptors may be short: the pass gives back its own before the walk needs one.
            if (folders.PopOpensParent()) {
                pass.FreeDescriptors();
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
            const FolderStack::Enter entered =
                Enter(folders, entry.name, found.seen.throughLink, pass);
            if (entered == FolderStack::Enter::Unlistable) {
                const NotChecked why = NotChecked::FromErrno(errno);
                pass.OnUnlistable(folders.PathOf(entry.name), why);
            }
            pass.OnEntered(folders, entered == FolderStack::Enter::Entered);
        } else if (found.kind != Kind::Skip && IsOpened(scan, entry.name)) {
            pass.OnCandidate(folders, entry, found);
        }
    }
}

// Walks the tree under `folder`, unless the scan has stopped or the folder cannot be opened.
template <typename Pass>
void WalkFrom(const ScanRun& scan, FolderStack& folders, const std::string& folder, Pass& pass) {
    if (scan.scanning.load() && folders.Open(folder)) {
        Walk(scan, folders, pass);
    }
}

// Each walker of a counting pass holds its folders open and one it hands on: under a limit on
// open files too tight for that many, the pass counts on fewer threads, down to one.
constexpr std::size_t kFoldersPerWalker = 16;

unsigned CountingWalkers(const ScanRun& scan) {
    const std::size_t fit = FolderStack::OpenRoom() / kFoldersPerWalker;
    return static_cast<unsigned>(std::clamp<std::size_t>(fit, 1, scan.Threads()));
}

// The folders each walker may hold open; 0 for a walk alone, which may hold them all.
std::size_t OpenFoldersEach(unsigned walkers) {
    return walkers == 1 ? 0 : FolderStack::OpenRoom() / walkers - 1;
}

struct CountingPass {
    const ScanRun& scan;
    std::uint32_t count = 0;
    // Where a folder just entered goes when another walker waits; none for a walk of its own.
    CountingWork* work = nullptr;

    void OnCandidate(FolderStack&, const platform::FolderEntry&, const Found&) { ++count; }
    // Threads that share the walk hold descriptors that one walking alone would give back.
    void OnUnlistable(const std::string&, const NotChecked& why) {
        if (work != nullptr && why.reason == NotCheckedReason::TooManyOpenFiles) {
            work->RunShort();
        }
    }
    bool FreeDescriptors() { return false; }
    // The first folder entered in a folder is kept, so that a walker hands on only where it has
    // more to walk itself: down a chain of single folders two would only hand each level to
    // and fro. A folder handed on is told of by the walker that takes it.
    void OnEntered(FolderStack& folders, bool entered) {
        if (entered && work != nullptr && !folders.InnermostIsFirstInParent() && work->Wanted()) {
            work->Give(folders.DetachInnermost());
        } else {
            ReportWalkedFolder(scan, folders);
        }
    }
};

struct ScanningPass {
    ScanRun& scan;
    ScanPipeline& pipeline;

    // The innermost folder's handle, for helpers to open its files by after the walk has left
    // it; one per folder, closed once no queued file needs it.
    std::shared_ptr<const platform::UniqueFd> shared;
    platform::FileId sharedId;

    // A program or an archive, queued in walk order: a regular file for a helper to open, or
    // opened here.
    void OnCandidate(FolderStack& folders, const platform::FolderEntry& entry, const Found& found) {
        const std::string name(entry.name);
        const FileOrigin origin{{}, folders.Id(), static_cast<std::uint32_t>(folders.RootLength())};
        if (found.kind == Kind::File && pipeline.OpensInHelpers()) {
            if (auto folder = SharedFolder(folders); folder != nullptr) {
                pipeline.AddSeen(folders.PathOf(name), std::move(folder), name, found.seen, origin,
                                 !IsCandidate(name));
                return;
            }
        }
        OpenedForScan file{-1, {}, found.whyOther};
        if (found.kind == Kind::File) {
            file = Opened(folders, name.c_str(), found.seen);
        }
        if (IsCandidate(name)) {
            pipeline.Add(folders.PathOf(name), file, origin);
        } else {
            pipeline.AddArchive(folders.PathOf(name), name, file, origin);
        }
    }

    void OnUnlistable(const std::string& path, const NotChecked& why) {
        if (ReportedAllBefore()) {
            ReportUnlistableFolder(scan, path, why);
        }
    }

    void OnEntered(FolderStack& folders, bool) { ReportWalkedFolder(scan, folders); }

    // Null when no descriptor is left for it: the file is then opened here, with the walk's
    // retries.
    std::shared_ptr<const platform::UniqueFd> SharedFolder(const FolderStack& folders) {
        if (shared == nullptr || sharedId != folders.Id()) {
            shared.reset();
            const int fd = fcntl(folders.Fd(), F_DUPFD_CLOEXEC, 0);
            if (fd < 0) {
                return nullptr;
            }
            shared = std::make_shared<const platform::UniqueFd>(fd);
            sharedId = folders.Id();
        }
        return shared;
    }

    // Gives back the descriptors of the files in flight and of their folders: false when it
    // holds none.
    bool FreeDescriptors() {
        const bool held = shared != nullptr;
        shared.reset();
        if (!pipeline.Busy()) {
            return held;
        }
        pipeline.Finish();
        return true;
    }

    // Opens the candidate `name` of the innermost folder. When the process has run out of
    // descriptors (others than the walk hold them too), the files in flight are finished first,
    // and then the walk gives back the handle of its shallowest open folder, and the candidate is
    // opened again, for as long as either frees one.
    OpenedForScan Opened(FolderStack& folders, const char* name, const SeenFile& seen) {
        for (;;) {
            OpenedForScan file = OpenSeenFile(folders.Fd(), name, seen);
            if (file.fd >= 0 || file.why.reason != NotCheckedReason::TooManyOpenFiles ||
                (!FreeDescriptors() && !folders.CloseShallowest())) {
                return file;
            }
        }
    }

    // Reports the files in flight; false when the scan has stopped meanwhile, and nothing more is
    // reported.
    bool ReportedAllBefore() {
        pipeline.Finish();
        return scan.scanning.load();
    }
};

// Counts on `walkers` threads: each walks what it is handed, and hands on folders it enters
// while others wait. False, with nothing counted, when they ran short of descriptors, which
// the walk of one thread alone gives back as it needs them.
bool CountSharingTheWalk(ScanRun& scan, const std::string& folder, unsigned walkers) {
    CountingWork work(walkers);
    std::vector<std::uint32_t> counts(walkers, 0);
    const auto walkHanded = [&](unsigned walker) {
        while (std::optional<FolderStack::Subtree> subtree = work.Take()) {
            FolderStack below(scan.followLinks, scan.oneFileSystem, OpenFoldersEach(walkers));
            below.Open(std::move(*subtree));
            ReportWalkedFolder(scan, below);
            CountingPass pass{scan, 0, &work};
            Walk(scan, below, pass);
            counts[walker] += pass.count;
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned walker = 1; walker < walkers; ++walker) {
            try {
                helpers.emplace_back(walkHanded, walker);
            } catch (const std::system_error&) {
                // Fewer threads count more slowly, not wrongly.
                work.LeaveOut();
            }
        }
        FolderStack folders(scan.followLinks, scan.oneFileSystem, OpenFoldersEach(walkers));
        CountingPass pass{scan, 0, &work};
        WalkFrom(scan, folders, folder, pass);
        counts[0] = pass.count;
        walkHanded(0);
    }
    if (work.RanShort() && scan.scanning.load()) {
        return false;
    }
    for (const std::uint32_t count : counts) {
        scan.files += count;
    }
    return true;
}

}  // namespace

void CountFiles(ScanRun& scan, std::string folder) {
    const unsigned walkers = CountingWalkers(scan);
    if (walkers > 1 && CountSharingTheWalk(scan, folder, walkers)) {
        return;
    }
    FolderStack folders(scan.followLinks, scan.oneFileSystem);
    CountingPass pass{scan};
    WalkFrom(scan, folders, folder, pass);
    scan.files += pass.count;
}

void ScanFolder(ScanRun& scan, std::string folder) {
    FolderStack folders(scan.followLinks, scan.oneFileSystem);
    // A file that a helper could not open for want of a descriptor is opened by the walking
    // thread through the walk's own handle of its folder, or once the walk has closed a folder.
    ScanPipeline pipeline(scan,
                          {[&folders](const platform::FileId& id) { return folders.HandleOf(id); },
                           [&folders] { return !folders.Empty() && folders.CloseShallowest(); }});
    ScanningPass pass{scan, pipeline, {}, {}};
    WalkFrom(scan, folders, folder, pass);
    pipeline.Finish();
}
