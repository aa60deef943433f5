#include "cure/dos_cures.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "bytes/little_endian.h"
#include "cure/cure_endings.h"
#include "cure/in_place_patch.h"
#include "platform/file_ops.h"
#include "platform/path_suffix.h"
#include "scan/program_texts.h"

namespace {

constexpr std::int64_t kComBody = 733;
constexpr std::int64_t kComSavedAt = 306;       // in the body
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

// Where the OVL file of an infected file is: its name; no name and no error where the folder
// surely holds none; `error` where the system gave no answer.
struct OvlLookUp {
    std::optional<std::string> name;
    int error = 0;
};

// The OVL file of the infected `name`: the same name ending in "OVL" when there is one, else
// the only name of the folder that equals it but for the case of ASCII letters.
OvlLookUp FindOvlName(const CureTarget& target) {
    const std::string& name = target.Name();
    const std::string ovlName = name.substr(0, name.size() - 3) + "OVL";
    const platform::LookUpResult exact = platform::LookUp(target.FolderFd(), ovlName);
    if (exact.presence != platform::Presence::Missing) {
        return exact.presence == platform::Presence::Found ? OvlLookUp{ovlName}
                                                           : OvlLookUp{std::nullopt, exact.error};
    }
    // Only a listing read to its end tells that no other name is the OVL file.
    const platform::FolderListing listing = platform::ListNames(target.FolderFd());
    if (listing.error != 0) {
        return {std::nullopt, listing.error};
    }
    const std::string lower = AsciiLower(ovlName);
    OvlLookUp found;
    for (const std::string& candidate : listing.names) {
        // The exact name may be there as a dangling link: it names no OVL file.
        if (candidate != ovlName && candidate.size() == lower.size() &&
            platform::EndsWithAsciiCaseless(candidate, lower)) {
            if (found.name) {
                return {};  // which of them would be a guess
            }
            found.name = candidate;
        }
    }
    return found;
}

// Copies the program kept in `ovl`, `size` bytes, into the empty file `copy`, its first 10 bytes
// complemented back. Positions past the end of a short OVL file read as end-of-file (255),
// restored as 0. Only the stretches that hold data are copied: a hole stays a hole, and a
// sparse program takes no more room restored than it did in the OVL file. On a failure, errno
// says why (0 where the system did not fail).
bool WriteRestoredProgram(int ovl, std::int64_t size, int copy) {
    std::array<std::uint8_t, kCompanionInverted> head{};
    const auto got = platform::ReadUpTo(ovl, head, 0);
    if (!got) {
        return false;
    }
    for (std::size_t i = 0; i < head.size(); ++i) {
        head[i] = i < *got ? static_cast<std::uint8_t>(~head[i]) : 0;
    }
    if (!platform::WriteAt(copy, head, 0)) {
        return false;
    }
    std::vector<std::uint8_t> block(kCopyBlock);
    for (std::int64_t from = kCompanionInverted; from < size;) {
        const auto extent = platform::NextData(ovl, from, size);
        if (!extent) {
            return false;
        }
        for (std::int64_t offset = extent->begin; offset < extent->end;) {
            const auto length =
                static_cast<std::size_t>(std::min<std::int64_t>(extent->end - offset, kCopyBlock));
            const auto bytes = std::span(block).first(length);
            const auto read = platform::ReadUpTo(ovl, bytes, offset);
            if (read && *read < length) {
                errno = 0;  // the OVL file got shorter meanwhile: no error of the system's
                return false;
            }
            if (!read || !platform::WriteAt(copy, bytes, offset)) {
                return false;
            }
            offset += static_cast<std::int64_t>(length);
        }
        from = extent->end;
    }
    // A hole at the end is part of the size, and no stretch wrote it.
    return platform::Truncate(copy, std::max<std::int64_t>(size, kCompanionInverted));
}

// The restored program while it is written: a file without a name where the file system makes
// one, so that nothing is left behind should the process end during the copy; elsewhere a
// hidden file of the cure's own, removed again unless it is kept.
class NewFile {
  public:
    explicit NewFile(int folder) : folder_(folder), fd_(platform::CreateUnnamed(folder)) {
        if (!fd_ && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            fd_ = platform::CreateTemporary(folder, name_);
        }
        const auto status = fd_ ? platform::StatusOf(fd_.get()) : std::nullopt;
        if (status) {
            id_ = status->id;
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (!name_.empty() && !kept_) {
            platform::RemoveAt(folder_, name_, id_);
        }
    }

    explicit operator bool() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.get(); }
    // Gives the file the name `name` of the folder, in place of the entry there, and keeps it.
    // A file without a name gets a hidden one first, only now that it is complete.
    bool RenameTo(const std::string& name) {
        if (name_.empty() && !platform::LinkTemporary(fd_.get(), folder_, name_)) {
            return false;
        }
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

// What did not go as it should on the way to a cured file, told in one notice.
class Mishaps {
  public:
    // `error` is the system's reason, 0 for none.
    void Add(const char* why, int error) {
        if (!text_.empty()) {
            text_ += "; ";
        }
        text_ += why;
        if (error != 0) {
            text_ += ": ";
            text_ += std::strerror(error);
        }
    }
    void AddIfFailed(const char* why, int error) {
        if (error != 0) {
            Add(why, error);
        }
    }
    // The notice for the file at `path`; empty when all went well.
    std::string Notice(const std::string& path) const {
        return text_.empty() ? std::string() : CureNotice(text_, 0, path);
    }

  private:
    std::string text_;
};

}  // namespace

void CureComVirus(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    const std::int64_t size = target.Size();
    const std::int64_t body = size - kComBody;
    if (size < kComBody || !target.HoldsVirusIn(0, body, size)) {
        ReportLeftAlone(scan, row, kTextBodyMisplaced);
        return;
    }
    std::array<std::uint8_t, 3> saved{};
    if (!platform::ReadAt(target.Fd(), saved, body + kComSavedAt)) {
        ReportLeftAlone(scan, row, kTextCannotRead, errno);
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
    // The infected file is removed only when the folder surely holds no OVL file: a look-up
    // that fails says nothing, and the program may still be there to restore.
    const OvlLookUp ovlName = FindOvlName(target);
    if (ovlName.error != 0) {
        ReportLeftAlone(scan, row, kTextOvlLookupFailed, ovlName.error);
        return;
    }
    if (!ovlName.name) {
        DeleteIncurable(scan, target, row);
        return;
    }
    // Only a regular file of its own is taken: a link or a FIFO there must never make the cure
    // read elsewhere or wait, and a second name of the infected file holds no program. A link
    // is refused by the open itself, with ELOOP.
    const platform::UniqueFd ovl =
        platform::OpenEntry(target.FolderFd(), *ovlName.name, platform::Access::Read);
    if (!ovl) {
        if (errno == ELOOP) {
            ReportLeftAlone(scan, row, kTextOvlNotAFile);
        } else {
            ReportLeftAlone(scan, row, kTextOvlUnreadable, errno);
        }
        return;
    }
    const auto ovlStatus = platform::StatusOf(ovl.get());
    if (!ovlStatus) {
        ReportLeftAlone(scan, row, kTextOvlUnreadable, errno);
        return;
    }
    if (!ovlStatus->regular || ovlStatus->id == target.Id()) {
        ReportLeftAlone(scan, row, ovlStatus->regular ? kTextOvlIsTheFile : kTextOvlNotAFile);
        return;
    }
    // The OVL file is never written: it may have other names (a backup made with hard links),
    // which must keep what they hold. The program is restored as a new file that one rename
    // puts in the place of the infected one; until then nothing of the user's has changed, and
    // a crash at any point leaves either both files as they were or the program in place.
    // The copy is complete, with the OVL file's attributes as far as they can be given (it is
    // that program), and on disk before it takes the infected file's place.
    NewFile copy(target.FolderFd());
    if (!copy || !WriteRestoredProgram(ovl.get(), ovlStatus->size, copy.Fd())) {
        ReportLeftAlone(scan, row, kTextRestoreFailed, errno);
        return;
    }
    Mishaps mishaps;
    const platform::AttributeErrors attributes = platform::CopyAttributes(ovl.get(), copy.Fd());
    mishaps.AddIfFailed(kTextOwnerNotCopied, attributes.owner);
    mishaps.AddIfFailed(kTextXattrsNotCopied, attributes.extended);
    mishaps.AddIfFailed(kTextModeNotCopied, attributes.mode);
    mishaps.AddIfFailed(kTextTimesNotCopied, attributes.times);
    if (!platform::Sync(copy.Fd()) || !copy.RenameTo(name)) {
        ReportLeftAlone(scan, row, kTextRestoreFailed, errno);
        return;
    }
    // The program is back, whatever follows; the OVL file has done its part. Should its
    // removal fail, it stays behind as a harmless copy, and the user is told.
    switch (platform::RemoveAt(target.FolderFd(), *ovlName.name, ovlStatus->id)) {
        case platform::RemoveResult::Removed:
            break;
        case platform::RemoveResult::OtherFile:
            mishaps.Add(kTextOvlReplacedKept, 0);
            break;
        case platform::RemoveResult::Failed:
            mishaps.Add(kTextOvlKept, errno);
            break;
    }
    if (!platform::Sync(target.FolderFd())) {
        mishaps.Add(kTextMayNotBeOnDisk, errno);
    }
    ReportCured(scan, target, row, mishaps.Notice(row->path));
}

void CureParasitic(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    const std::int64_t size = target.Size();
    if (size <= kParasiticBody) {
        DeleteIncurable(scan, target, row);
        return;
    }
    const std::int64_t n = size - kParasiticBody;
    if (!target.HoldsVirusIn(4, n, size)) {
        ReportLeftAlone(scan, row, kTextBodyMisplaced);
        return;
    }
    std::array<std::uint8_t, 8> saved{};  // IP, CS, SP, SS
    if (!platform::ReadAt(target.Fd(), saved, n + kParasiticSavedAt)) {
        ReportLeftAlone(scan, row, kTextCannotRead, errno);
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
