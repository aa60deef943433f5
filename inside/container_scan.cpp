#include "inside/container_scan.h"

#include <sys/stat.h>

#include <cerrno>

#include "inside/archive_names.h"
#include "inside/container_read.h"
#include "platform/path_suffix.h"

namespace inside {

namespace {

// Holds back the report that the file itself is no archive, so that another reader may try.
class RootFailureHeld : public MemberReport {
  public:
    explicit RootFailureHeld(MemberReport& report) : report_(report) {}

    void OnMember(const MemberPath& path, const ScanResult& result) override {
        if (path.empty() && result.why.reason == NotCheckedReason::Damaged) {
            held_ = true;
        } else {
            report_.OnMember(path, result);
        }
    }
    void OnProgress(std::uint64_t read, std::uint64_t size) override {
        report_.OnProgress(read, size);
    }
    bool Held() const { return held_; }

  private:
    MemberReport& report_;
    bool held_ = false;
};

}  // namespace

void ReadNamedContainer(ByteSource& source, MemberPath& path, ScanBudget& budget) {
    if (IsImageName(path.back())) {
        ReadImage(source, path, budget);
    } else {
        ReadArchive(source, path.back(), path, budget);
    }
}

void ScanContainer(int fd, std::string_view name, const ArchiveOptions& options,
                   MemberReport& report) {
    MemberPath path;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        report.OnMember(path, ScanResult::Failed(NotChecked::FromErrno(errno)));
        return;
    }
    FileBytes file(fd, static_cast<std::uint64_t>(st.st_size));
    if (IsImageName(name)) {
        ScanBudget budget(options, report);
        ReadImage(file, path, budget);
        return;
    }
    // A CD image is most often ISO 9660, which the archive reader streams; one it cannot read
    // (a hybrid disk, HFS+) may still hold a file system the image reader knows.
    const bool disc = platform::EndsWithAsciiCaseless(name, ".iso");
    RootFailureHeld held(report);
    {
        ScanBudget budget(options, disc ? static_cast<MemberReport&>(held) : report);
        ReadArchive(file, name, path, budget);
    }
    if (held.Held()) {
        ScanBudget budget(options, report);
        ReadImage(file, path, budget);
    }
}

}  // namespace inside
