#include "cure/container_check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_ops.h"
#include "scan/program_texts.h"
#include "scan/walk.h"

namespace {

using namespace std::string_view_literals;

// The fixed first bytes of an archive, or of a member within it, of the archivers that
// installers of the time appended to their unpacking program.
constexpr std::array kMagics = {
    "PK\x03\x04"sv,          // ZIP: a member's local header
    "Rar!\x1A\x07"sv,        // RAR 4 and 5
    "7z\xBC\xAF\x27\x1C"sv,  // 7-Zip
    "MSCF\0\0\0\0"sv,        // CAB: the signature and its reserved field
};
constexpr std::size_t kLhaMethodAt = 2;  // a member's header size and checksum come first
constexpr std::size_t kLhaMethodSize = 5;
constexpr std::size_t kLongestHeader =
    std::ranges::max(kMagics, {}, [](std::string_view magic) { return magic.size(); }).size();
// Whether a byte is the first of a header above or of LHA's method name: most bytes are none,
// and a file may be large.
constexpr std::array<bool, 256> kFirstBytes = [] {
    std::array<bool, 256> first{};
    for (const char c : "PR7M-"sv) {
        first[static_cast<unsigned char>(c)] = true;
    }
    return first;
}();
constexpr std::size_t kBlockSize = 64 * 1024;

// "-lh5-", "-lzs-", "-lhd-" and the like: LHA's method names.
bool IsLhaMethod(std::string_view bytes) {
    const auto methodChar = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); };
    return bytes.size() >= kLhaMethodSize && bytes[0] == '-' && bytes[1] == 'l' &&
           (bytes[2] == 'h' || bytes[2] == 'z') && methodChar(bytes[3]) && bytes[4] == '-';
}

// Whether an archive header lies whole in `bytes`, which begin at `streamAt` in the file.
bool HoldsHeader(std::string_view bytes, std::uint64_t streamAt) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (!kFirstBytes[static_cast<unsigned char>(bytes[at])]) {
            continue;
        }
        const std::string_view rest = bytes.substr(at);
        if (std::any_of(kMagics.begin(), kMagics.end(),
                        [rest](std::string_view magic) { return rest.starts_with(magic); }) ||
            (streamAt + at >= kLhaMethodAt && IsLhaMethod(rest))) {
            return true;
        }
    }
    return false;
}

// Whether an archive header lies whole in the first `end` bytes of the open file, read block by
// block; nothing when they could not be read (errno says why).
std::optional<bool> HeaderBefore(int fd, std::uint64_t end) {
    // A header cut by the end of a block is found with the next one: the last bytes of each
    // block are judged again in front of it.
    constexpr std::size_t kCarry = kLongestHeader - 1;
    std::vector<std::uint8_t> buffer(kCarry + kBlockSize);
    std::size_t carried = 0;
    std::uint64_t done = 0;
    while (done < end) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, end - done));
        const auto got = platform::ReadUpTo(fd, {buffer.data() + carried, want},
                                            static_cast<std::int64_t>(done));
        if (!got) {
            return std::nullopt;
        }
        if (*got == 0) {
            break;
        }
        const std::size_t held = carried + *got;
        if (HoldsHeader({reinterpret_cast<const char*>(buffer.data()), held}, done - carried)) {
            return true;
        }
        done += *got;
        carried = std::min(kCarry, held);
        std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(held - carried), carried,
                    buffer.begin());
    }
    return false;
}

}  // namespace

std::optional<NotAProgram> WhyNotAProgram(const CureTarget& target) {
    if (!IsCandidate(target.Name())) {
        return NotAProgram{kTextNotAProgramName};
    }
    const std::optional<bool> inArchive = HeaderBefore(target.Fd(), target.Found().offset);
    if (!inArchive) {
        return NotAProgram{kTextNotChecked, errno};
    }
    if (*inArchive) {
        return NotAProgram{kTextInsideArchive};
    }
    return std::nullopt;
}
