#include "cure/dos_cures.h"

#include <array>
#include <cstdint>

#include "cure/cure_endings.h"
#include "cure/little_endian.h"
#include "platform/file_ops.h"
#include "platform/path_suffix.h"

namespace {

constexpr std::int64_t kComBody = 733;
constexpr std::int64_t kComSavedAt = 306;  // in the body
constexpr std::int64_t kParasiticBody = 815;
constexpr std::int64_t kParasiticSavedAt = 86;  // in the body: IP, CS, SP, SS
constexpr std::size_t kCompanionInverted = 10;

}  // namespace

void CureComVirus(const CureTarget& target, const RowRef& row) {
    const std::int64_t size = target.Size();
    if (size < kComBody) {
        return;
    }
    std::array<std::uint8_t, 3> saved{};
    if (!platform::ReadAt(target.Fd(), saved, size - kComBody + kComSavedAt)) {
        return;
    }
    const platform::UniqueFd file = target.OpenForUpdate();
    if (!file) {
        return;
    }
    if (!platform::WriteAt(file.get(), saved, 0) ||
        !platform::Truncate(file.get(), size - kComBody)) {
        ReportAccessError(row);
        return;
    }
    ReportCured(row);
}

void CureCompanion(const CureTarget& target, const RowRef& row) {
    const std::string& name = target.Name();
    if (!platform::EndsWithAsciiCaseless(name, ".exe")) {
        DeleteIncurable(target, row);
        return;
    }
    const std::string ovlName = name.substr(0, name.size() - 3) + "OVL";
    if (!platform::Exists(target.FolderFd(), ovlName)) {
        DeleteIncurable(target, row);
        return;
    }
    // Only a regular file of its own is moved: a link or a FIFO there must never make the cure
    // write elsewhere or wait, and a second name of the infected file holds no program.
    const platform::UniqueFd ovl =
        platform::OpenEntry(target.FolderFd(), ovlName, platform::Access::ReadWrite);
    const auto ovlStatus = ovl ? platform::StatusOf(ovl.get()) : std::nullopt;
    if (!ovlStatus || !ovlStatus->regular || ovlStatus->id == target.Id()) {
        return;
    }
    // Positions past the end of a short OVL file read as end-of-file (255), restored as 0.
    std::array<std::uint8_t, kCompanionInverted> head{};
    const auto got = platform::ReadUpTo(ovl.get(), head, 0);
    if (!got) {
        return;
    }
    for (std::size_t i = 0; i < head.size(); ++i) {
        head[i] = i < *got ? static_cast<std::uint8_t>(~head[i]) : 0;
    }
    // One rename over the infected file: if it fails, both files are still there, unchanged.
    if (!platform::RenameAt(target.FolderFd(), ovlName, name)) {
        return;
    }
    if (!platform::WriteAt(ovl.get(), head, 0)) {
        ReportAccessError(row);
        return;
    }
    ReportCured(row);
}

void CureParasitic(const CureTarget& target, const RowRef& row) {
    const std::int64_t size = target.Size();
    if (size <= kParasiticBody) {
        DeleteIncurable(target, row);
        return;
    }
    const std::int64_t n = size - kParasiticBody;
    std::array<std::uint8_t, 8> saved{};  // IP, CS, SP, SS
    if (!platform::ReadAt(target.Fd(), saved, n + kParasiticSavedAt)) {
        return;
    }
    const platform::UniqueFd file = target.OpenForUpdate();
    if (!file) {
        return;
    }
    const std::array<std::uint8_t, 4> stack{saved[6], saved[7], saved[4], saved[5]};  // SS, SP
    const std::array<std::uint8_t, 4> entry{saved[0], saved[1], saved[2], saved[3]};  // IP, CS
    // Bytes in the last page, and the page count rounded up: a size that fills its last page
    // exactly has no partial page to count.
    std::array<std::uint8_t, 4> pages{};
    PutLe16(pages, 0, static_cast<std::uint16_t>(n % 512));
    PutLe16(pages, 2, static_cast<std::uint16_t>((n + 511) / 512));
    const int fd = file.get();
    if (!platform::WriteAt(fd, stack, 14) || !platform::WriteAt(fd, entry, 20) ||
        !platform::Truncate(fd, n) || !platform::WriteAt(fd, pages, 2)) {
        ReportAccessError(row);
        return;
    }
    ReportCured(row);
}
