/*
 * Scans paths the user named, one at a time: each is classified with stat, then walked as a
 * folder, scanned as a file or reported as not examined. With helper threads files go into the
 * pipeline and their rows may come later; everything else first empties the pipeline, so that rows
 * keep the order of the paths. Without helpers a file is scanned and reported on the spot.
 */
#include "scan/scan_target.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "engine/scan_file.h"
#include "inside/archive_names.h"
#include "platform/file_find.h"
#include "platform/file_ops.h"
#include "scan/archive_rows.h"
#include "scan/scan_rows.h"
#include "scan/walk.h"

namespace {

enum class TargetKind { Folder, UnlistableFolder, File, Other };

struct Target {
    TargetKind kind = TargetKind::Other;
    NotChecked why;  // UnlistableFolder and Other: why it is not examined
};

// Links are followed: the user named the path, not what it leads to.
Target KindOf(const std::string& path, struct stat& info) {
    if (stat(path.c_str(), &info) != 0) {
        return {TargetKind::Other, NotChecked::FromErrno(errno)};
    }
    if (S_ISREG(info.st_mode)) {
        return {TargetKind::File, {}};
    }
    if (!S_ISDIR(info.st_mode)) {
        return {TargetKind::Other, {NotCheckedReason::NotRegular}};
    }
    // Listing is tried here only to learn whether it works, so that a failure becomes a folder row
    // with its errno.
    platform::FileFind probe;
    if (!probe.FindFile(path)) {
        return {TargetKind::UnlistableFolder, NotChecked::FromErrno(errno)};
    }
    return {TargetKind::Folder, {}};
}

// A regular file named by the user, reached through its folder as a cure will reach it; the
// folder counts as the chosen one.
void ScanNamedFile(ScanRun& scan, const std::string& path, const platform::FileId& id) {
    const platform::PathParts parts = platform::SplitPath(path);
    const platform::UniqueFd folder = platform::OpenFolder(parts.folder);
    const auto folderStatus = folder ? platform::StatusOf(folder.get()) : std::nullopt;
    // Saved at once, because later calls may overwrite errno before the result is built.
    const int folderError = folderStatus ? 0 : errno;
    SeenFile seen;
    seen.id = id;
    // KindOf() followed links, so the name itself may be a link to the file with this identity.
    seen.throughLink = true;
    if (folderStatus && scan.archives && inside::IsContainerName(parts.name)) {
        ResultRow archive;
        archive.path = path;
        // The root length covers the folder and its separator: "/home/a/x.exe" has 13 bytes and
        // its name 5, which leaves 8 for "/home/a/".
        archive.origin = {
            {}, folderStatus->id, static_cast<std::uint32_t>(path.size() - parts.name.size())};
        ScanArchiveAt(scan, OpenSeenFile(folder.get(), parts.name.c_str(), seen),
                      std::move(archive));
        return;
    }
    platform::OpenedFile opened;
    // The scanning flag lets a stop end the read early, and the chunk helper can be lent because
    // this runs on the scan's own thread.
    const ScanResult result = folderStatus ? ScanSeenFile(folder.get(), parts.name.c_str(), seen,
                                                          &opened, &scan.scanning, &scan.helper)
                                           : ScanResult::Failed(NotChecked::FromErrno(folderError));
    // A read cut short by a stop is no finding about the file: it is not listed.
    if (result.Unchecked() && !scan.scanning.load()) {
        return;
    }
    FileOrigin origin;
    // Without the folder's status there is no identity to record, and the origin stays empty.
    if (folderStatus) {
        origin = {opened.stamp, folderStatus->id,
                  static_cast<std::uint32_t>(path.size() - parts.name.size())};
    }
    ReportFile(scan, path, result, opened.id, origin);
}

}  // namespace

TargetScan::TargetScan(ScanRun& scan) : scan_(scan), pipeline_(scan) {}

void TargetScan::Scan(const std::string& path) {
    // After a stop the remaining paths get no row at all.
    if (!scan_.scanning.load()) {
        return;
    }
    struct stat info {};
    const Target target = KindOf(path, info);
    if (target.kind == TargetKind::File) {
        ScanFile(path, platform::FileIdOf(info));
        return;
    }
    // The cases below report directly, so files queued by earlier paths must have their rows out
    // first.
    pipeline_.Finish();
    switch (target.kind) {
        case TargetKind::Folder:
            ScanFolder(scan_, path);
            break;
        case TargetKind::UnlistableFolder:
            ReportUnlistableFolder(scan_, path, target.why);
            break;
        case TargetKind::File:
        case TargetKind::Other:
            // Missing, or a device, FIFO or socket: never opened.
            ReportFile(scan_, path, ScanResult::Failed(target.why), {}, {});
            break;
    }
}

void TargetScan::ScanFile(const std::string& path, const platform::FileId& id) {
    // Without helpers this class never queues a file, so reporting directly cannot overtake an
    // earlier row.
    if (!pipeline_.OpensInHelpers()) {
        ScanNamedFile(scan_, path, id);
        return;
    }
    const platform::PathParts parts = platform::SplitPath(path);
    platform::UniqueFd folder = platform::OpenFolder(parts.folder);
    const auto folderStatus = folder ? platform::StatusOf(folder.get()) : std::nullopt;
    if (!folderStatus) {
        // A failure is queued too, with descriptor -1, so that its row waits its turn behind the
        // files already in flight.
        pipeline_.Add(path, {-1, {}, NotChecked::FromErrno(errno)}, {});
        return;
    }
    const FileOrigin origin{
        {}, folderStatus->id, static_cast<std::uint32_t>(path.size() - parts.name.size())};
    // The queued item shares ownership of the folder, which would otherwise be closed on return,
    // before a helper opens the file in it.
    pipeline_.AddSeen(path, std::make_shared<const platform::UniqueFd>(std::move(folder)),
                      parts.name, {id, true}, origin,
                      scan_.archives && inside::IsContainerName(parts.name));
}

void ScanTarget(ScanRun& scan, const std::string& path) {
    TargetScan targets(scan);
    targets.Scan(path);
    // Needed before `targets` goes: the pipeline's destructor closes files still in flight without
    // reporting them.
    targets.Finish();
}
