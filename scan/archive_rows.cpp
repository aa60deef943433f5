#include "scan/archive_rows.h"

#include <unistd.h>

#include "inside/container_scan.h"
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
    const OpenedForScan file = OpenSeenFile(dirFd, name, seen);
    if (file.fd < 0) {
        ReportMember(scan, archive, {}, ScanResult::Failed(file.why));
    } else {
        archive.id = file.file.id;
        archive.origin.stamp = file.file.stamp;
        inside::ArchiveOptions options;
        options.limits = scan.archiveLimits;
        options.running = &scan.scanning;
        MemberRows rows(scan, archive);
        inside::ScanContainer(file.fd, name, options, rows);
        close(file.fd);
    }
    ++scan.walked;
}
