#include "cure/dos_cures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "bytes/little_endian.h"
#include "cure/cure_endings.h"
#include "cure/in_place_patch.h"
#include "platform/file_ops.h"
#include "platform/path_suffix.h"

namespace {

constexpr std::int64_t kComBody = 733;
constexpr std::int64_t kComSavedAt = 306;  // in the body
constexpr std::int64_t kParasiticBody = 815;
constexpr std::int64_t kParasiticSavedAt = 86;  // in the body: IP, CS, SP, SS
constexpr std::int64_t kPageCountsAt = 2;       // e_cblp, e_cp
constexpr std::int64_t kPageCountsEnd = 6;
constexpr std::size_t kCompanionInverted = 10;
constexpr std::size_t kCopyBlock = 64 * 1024;

// ASCII letters in lower case, other bytes as they are.
std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The OVL file of the infected `name`: the same name ending in "OVL" when there is one, else
// the only name of the folder that equals it but for the case of ASCII letters.
std::optional<std::string> FindOvlName(const CureTarget& target) {
    const std::string& name = target.Name();
    const std::string ovlName = name.substr(0, name.size() - 3) + "OVL";
    if (platform::Exists(target.FolderFd(), ovlName)) {
        return ovlName;
    }
    const auto names = platform::ListNames(target.FolderFd());
    if (!names) {
        return std::nullopt;
    }
    const std::string lower = AsciiLower(ovlName);
    std::optional<std::string> found;
    for (const std::string& candidate : *names) {
        // The exact name may be there as a dangling link: it names no OVL file.
        if (candidate != ovlName && candidate.size() == lower.size() &&
            platform::EndsWithAsciiCaseless(candidate, lower)) {
            if (found) {
                return std::nullopt;  // which of them would be a guess
            }
            found = candidate;
        }
    }
    return found;
}

// Copies the program kept in `ovl` into `copy`, its first 10 bytes complemented back. Positions
// past the end of a short OVL file read as end-of-file (255), restored as 0.
bool WriteRestoredProgram(int ovl, int copy) {
    std::vector<std::uint8_t> block(kCopyBlock);
    std::int64_t offset = 0;
    for (;;) {
        const auto got = platform::ReadUpTo(ovl, block, offset);
        if (!got) {
            return false;
        }
        std::size_t length = *got;
        if (offset == 0) {
            for (std::size_t i = 0; i < kCompanionInverted; ++i) {
                block[i] = i < length ? static_cast<std::uint8_t>(~block[i]) : 0;
            }
            length = std::max(length, kCompanionInverted);
        }
        if (length == 0) {
            return true;
        }
        if (!platform::WriteAt(copy, std::span(block).first(length), offset)) {
            return false;
        }
        offset += static_cast<std::int64_t>(length);
        if (*got < block.size()) {
            return true;
        }
    }
}

// A file of the cure's own in a folder, removed again unless it is kept.
class NewFile {
  public:
    explicit NewFile(int folder) : folder_(folder), fd_(platform::CreateTemporary(folder, name_)) {
        const auto status = fd_ ? platform::StatusOf(fd_.get()) : std::nullopt;
        if (status) {
            id_ = status->id;
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (fd_ && !kept_) {
            platform::RemoveAt(folder_, name_, id_);
        }
    }

    explicit operator bool() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.get(); }
    // Gives the file the name `name` of the folder, in place of the entry there, and keeps it.
    bool RenameTo(const std::string& name) {
        kept_ = platform::RenameAt(folder_, name_, name);
        return kept_;
    }

  private:
    int folder_;
    std::string name_;
    platform::UniqueFd fd_;
    platform::FileId id_;
    bool kept_ = false;
};

}  // namespace

void CureComVirus(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    const std::int64_t size = target.Size();
    const std::int64_t body = size - kComBody;
    if (size < kComBody || !target.HoldsVirusIn(0, body, size)) {
        return;
    }
    std::array<std::uint8_t, 3> saved{};
    if (!platform::ReadAt(target.Fd(), saved, body + kComSavedAt)) {
        return;
    }
    InPlacePatch patch(target, body);
    patch.Put(0, saved);
    patch.Finish(scan, row);
}

void CureCompanion(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    const std::string& name = target.Name();
    if (!platform::EndsWithAsciiCaseless(name, ".exe")) {
        DeleteIncurable(scan, target, row);
        return;
    }
    const std::optional<std::string> ovlName = FindOvlName(target);
    if (!ovlName) {
        DeleteIncurable(scan, target, row);
        return;
    }
    // Only a regular file of its own is taken: a link or a FIFO there must never make the cure
    // read elsewhere or wait, and a second name of the infected file holds no program.
    const platform::UniqueFd ovl =
        platform::OpenEntry(target.FolderFd(), *ovlName, platform::Access::Read);
    const auto ovlStatus = ovl ? platform::StatusOf(ovl.get()) : std::nullopt;
    if (!ovlStatus || !ovlStatus->regular || ovlStatus->id == target.Id()) {
        return;
    }
    // The OVL file is never written: it may have other names (a backup made with hard links),
    // which must keep what they hold. The program is restored as a new file that one rename
    // puts in the place of the infected one; until then nothing of the user's has changed, and
    // a crash at any point leaves either both files as they were or the program in place.
    // The copy is complete, with the OVL file's owner, mode and times (it is that program), and
    // on disk before it takes the infected file's place.
    NewFile copy(target.FolderFd());
    if (!copy || !WriteRestoredProgram(ovl.get(), copy.Fd()) ||
        !platform::CopyAttributes(ovl.get(), copy.Fd()) || !platform::Sync(copy.Fd()) ||
        !copy.RenameTo(name)) {
        return;
    }
    // The program is back; the OVL file has done its part. Should its removal fail, it stays
    // behind as a harmless copy.
    platform::RemoveAt(target.FolderFd(), *ovlName, ovlStatus->id);
    if (!platform::Sync(target.FolderFd())) {
        ReportAccessError(scan, target, row);
        return;
    }
    ReportCured(scan, target, row);
}

void CureParasitic(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    const std::int64_t size = target.Size();
    if (size <= kParasiticBody) {
        DeleteIncurable(scan, target, row);
        return;
    }
    const std::int64_t n = size - kParasiticBody;
    if (!target.HoldsVirusIn(4, n, size)) {
        return;
    }
    std::array<std::uint8_t, 8> saved{};  // IP, CS, SP, SS
    if (!platform::ReadAt(target.Fd(), saved, n + kParasiticSavedAt)) {
        return;
    }
    // Bytes in the last page, and the page count rounded up: a size that fills its last page
    // exactly has no partial page to count.
    std::array<std::uint8_t, kPageCountsEnd - kPageCountsAt> pages{};
    PutLe16(pages, 0, static_cast<std::uint16_t>(n % 512));
    PutLe16(pages, 2, static_cast<std::uint16_t>((n + 511) / 512));
    InPlacePatch patch(target, n);
    patch.Put(14, std::array<std::uint8_t, 4>{saved[6], saved[7], saved[4], saved[5]});  // SS, SP
    patch.Put(20, std::array<std::uint8_t, 4>{saved[0], saved[1], saved[2], saved[3]});  // IP, CS
    patch.PutPastCut(kPageCountsAt, pages);
    patch.Finish(scan, row);
}
