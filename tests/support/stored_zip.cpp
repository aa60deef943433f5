#include "tests/support/stored_zip.h"

#include "bytes/little_endian.h"

namespace testing_support {
namespace {

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Appends a record of `size` bytes and returns where it begins, for its fields to be filled.
std::size_t Append(std::vector<std::uint8_t>& out, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + size);
    return at;
}

constexpr std::uint16_t kVersionNeeded = 10;                      // stored members only
constexpr std::uint16_t kDate = (1995 - 1980) << 9 | 6 << 5 | 1;  // 1 June 1995
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kEndRecordSize = 22;

// The fields that a member's local header and its directory entry share, in the same order:
// the version needed, flags, method, time, date, CRC, both sizes and the name's length.
void PutMemberFields(std::vector<std::uint8_t>& out, std::size_t at, const ZipMember& member) {
    const auto size = static_cast<std::uint32_t>(member.bytes.size());
    PutLe16(out, at, kVersionNeeded);
    PutLe16(out, at + 8, kDate);
    PutLe32(out, at + 10, Crc32(member.bytes));
    PutLe32(out, at + 14, size);
    PutLe32(out, at + 18, size);
    PutLe16(out, at + 22, static_cast<std::uint16_t>(member.name.size()));
}

}  // namespace

std::vector<std::uint8_t> WithStoredZip(std::vector<std::uint8_t> prefix,
                                        const std::vector<ZipMember>& members) {
    std::vector<std::uint8_t>& out = prefix;
    std::vector<std::size_t> localAt;
    for (const ZipMember& member : members) {
        localAt.push_back(out.size());
        const std::size_t at = Append(out, kLocalHeaderSize);
        PutLe32(out, at, 0x04034B50);
        PutMemberFields(out, at + 4, member);
        out.insert(out.end(), member.name.begin(), member.name.end());
        out.insert(out.end(), member.bytes.begin(), member.bytes.end());
    }
    const std::size_t directoryAt = out.size();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t at = Append(out, kDirectoryEntrySize);
        PutLe32(out, at, 0x02014B50);
        PutLe16(out, at + 4, kVersionNeeded);  // made by
        PutMemberFields(out, at + 6, members[i]);
        PutLe32(out, at + 42, static_cast<std::uint32_t>(localAt[i]));
        out.insert(out.end(), members[i].name.begin(), members[i].name.end());
    }
    const std::size_t end = Append(out, kEndRecordSize);
    PutLe32(out, end, 0x06054B50);
    PutLe16(out, end + 8, static_cast<std::uint16_t>(members.size()));
    PutLe16(out, end + 10, static_cast<std::uint16_t>(members.size()));
    PutLe32(out, end + 12, static_cast<std::uint32_t>(end - directoryAt));
    PutLe32(out, end + 16, static_cast<std::uint32_t>(directoryAt));
    return out;
}

}  // namespace testing_support
