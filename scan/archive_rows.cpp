#include "scan/archive_rows.h"

#include <unistd.h>

#include "inside/archive_scan.h"
#include "scan/scan_rows.h"

namespace {

class MemberRows : public inside::MemberReport {
  public:
    MemberRows(ScanRun& scan, const ResultRow& archive) : scan_(scan), archive_(archive) {}

    void OnMember(const inside::MemberPath& path, const ScanResult& result) override {
        ReportMember(scan_, archive_, path, result);
    }

  private:
    ScanRun& scan_;
    const ResultRow& archive_;
};

}  // namespace

void ScanArchiveAt(ScanRun& scan, int dirFd, const char* name, const SeenFile& seen,
                   ResultRow archive) {
    ReportOpenedArchive(scan, OpenSeenFile(dirFd, name, seen), name, std::move(archive));
}

void ReportOpenedArchive(ScanRun& scan, const OpenedForScan& file, std::string_view name,
                         ResultRow archive) {
    archive.id = file.file.id;
    archive.origin.stamp = file.file.stamp;
    MemberRows rows(scan, archive);
    ReadArchive(scan, file, name, rows);
    ++scan.walked;
}

void ReadArchive(const ScanRun& scan, const OpenedForScan& file, std::string_view name,
                 inside::MemberReport& members) {
    if (file.fd < 0) {
        members.OnMember({}, ScanResult::Failed(file.why));
        return;
    }
    inside::ArchiveOptions options;
    options.limits = scan.archiveLimits;
    options.running = &scan.scanning;
    inside::ScanArchive(file.fd, name, options, members);
    close(file.fd);
}
