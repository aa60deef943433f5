#include "scan/scan_target.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/scan_file.h"
#include "platform/file_find.h"
#include "scan/scan_rows.h"
#include "scan/walk.h"

namespace {

enum class TargetKind { Folder, UnlistableFolder, File, Other };

// Links are followed: the user named the path, not what it leads to.
TargetKind KindOf(const std::string& path, struct stat& info) {
    if (stat(path.c_str(), &info) != 0) {
        return TargetKind::Other;
    }
    if (S_ISREG(info.st_mode)) {
        return TargetKind::File;
    }
    if (!S_ISDIR(info.st_mode)) {
        return TargetKind::Other;
    }
    platform::FileFind probe;
    return probe.FindFile(path) ? TargetKind::Folder : TargetKind::UnlistableFolder;
}

}  // namespace

void CountTarget(ScanRun& scan, const std::string& path) {
    struct stat info {};
    switch (KindOf(path, info)) {
        case TargetKind::Folder:
            CountFiles(scan, path);
            break;
        case TargetKind::UnlistableFolder:
            break;
        case TargetKind::File:
        case TargetKind::Other:
            ++scan.files;
            break;
    }
}

void ScanTarget(ScanRun& scan, const std::string& path) {
    if (!scan.scanning.load()) {
        return;
    }
    struct stat info {};
    switch (KindOf(path, info)) {
        case TargetKind::Folder:
            ScanFolder(scan, path);
            break;
        case TargetKind::UnlistableFolder:
            ReportUnlistableFolder(scan, path);
            break;
        case TargetKind::File: {
            SeenFile seen;
            seen.id = platform::FileIdOf(info);
            seen.throughLink = true;
            platform::FileId id;
            const int result =
                ScanSeenFile(AT_FDCWD, path.c_str(), seen, &id, &scan.scanning, &scan.helper);
            // A read cut short by a stop is no finding about the file: it is not listed.
            if (result != SCAN_ACCESS_ERROR || scan.scanning.load()) {
                ReportFile(scan, path, result, id);
            }
            break;
        }
        case TargetKind::Other:
            // Missing, or a device, FIFO or socket: never opened.
            ReportFile(scan, path, SCAN_ACCESS_ERROR, {});
            break;
    }
}
