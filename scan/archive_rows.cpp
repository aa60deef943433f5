/*
 * Connects the container reader to the scan's report. ScanArchiveAt wraps the archive's row in a
 * MemberRows, which turns what ReadArchive tells it into member rows and progress steps.
 */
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

    void OnProgress(std::uint64_t read, std::uint64_t size) override {
        // This also catches a size of 0, which the division below could not take.
        if (read >= size) {
            return;  // the next file's position tells that
        }
        const auto part = static_cast<std::uint32_t>(read * kFileProgressParts / size);
        // Only a higher part is reported, so many small reads within one part cause a single
        // report.
        if (part > part_) {
            part_ = part;
            scan_.Report().AddFileProgress(scan_.walked, part);
        }
    }

  private:
    ScanRun& scan_;
    const ResultRow& archive_;
    std::uint32_t part_ = 0;
};

}  // namespace

void ScanArchiveAt(ScanRun& scan, const OpenedForScan& file, ResultRow archive) {
    // Set before the reading starts, since member rows are made from this row by reference.
    archive.id = file.file.id;
    archive.origin.stamp = file.file.stamp;
    MemberRows rows(scan, archive);
    ReadArchive(scan, file, archive.path, rows);
    // Raised only after the reading, because progress within the file is reported against the
    // count before it.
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
    inside::ScanContainer(file.fd, name, options, members);
    close(file.fd);
}
