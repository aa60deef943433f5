/*
 * Builds each sample by filling a buffer with text and writing over it the few fields that matter:
 * a jump or MZ header, a signature, the saved host values. The appending builders copy the host
 * first and put a prepared body behind it, so the caller's bytes stay untouched. Header sizes are
 * written after the body is appended, because they are counted from the buffer's final length.
 */
#include "samples/dos_samples.h"

#include <algorithm>
#include <stdexcept>

#include "bytes/little_endian.h"
#include "samples/sample_bytes.h"

namespace samples {

namespace {

constexpr std::size_t kComSignatureAt = 100;  // in the body
constexpr std::size_t kMzSignatureAt = 200;   // in the body
constexpr std::size_t kMzHeaderSize = 32;
constexpr std::size_t kMzEntryEnd = 24;  // the header fields that the infection rewrites

// Offset 2 holds the bytes used in the last 512-byte page, 0 when that page is full, and offset 4
// the number of pages, rounded up. For 600 bytes that is 600 % 512 = 88 and 1111 / 512 = 2.
void PutMzSize(std::vector<std::uint8_t>& bytes) {
    PutLe16(bytes, 2, static_cast<std::uint16_t>(bytes.size() % 512));
    PutLe16(bytes, 4, static_cast<std::uint16_t>((bytes.size() + 511) / 512));
}

// The header's order differs from the struct's: SS and SP come before IP and CS, and the checksum
// word at 18, between the pairs, is left alone.
void PutMzEntry(std::vector<std::uint8_t>& bytes, MzEntry entry) {
    PutLe16(bytes, 14, entry.ss);
    PutLe16(bytes, 16, entry.sp);
    PutLe16(bytes, 20, entry.ip);
    PutLe16(bytes, 22, entry.cs);
}

}  // namespace

std::vector<std::uint8_t> CleanProgram(std::size_t size) {
    return Filler(size);
}

std::vector<std::uint8_t> InfectedCom(const std::vector<std::uint8_t>& host,
                                      std::array<std::uint8_t, 3> saved) {
    std::vector<std::uint8_t> body = Filler(kComBodySize);
    PlaceSignature(body, kComSignatureAt, 0);
    std::copy(saved.begin(), saved.end(), body.data() + kComSavedAt);

    std::vector<std::uint8_t> bytes = host;
    bytes.insert(bytes.end(), body.begin(), body.end());
    // The distance counts from the end of the three-byte jump. A 600-byte host gives 597, stored
    // as E9 55 02, and 3 + 597 is offset 600, where the body starts. For a host under three bytes
    // the value wraps, which 16-bit addressing undoes, and the jump's remaining bytes cover the
    // start of the body.
    const auto jump = static_cast<std::uint16_t>(host.size() - 3);  // near jump to the body
    const std::array<std::uint8_t, 3> start{0xE9, static_cast<std::uint8_t>(jump),
                                            static_cast<std::uint8_t>(jump >> 8)};
    std::copy(start.begin(), start.end(), bytes.begin());
    return bytes;
}

std::vector<std::uint8_t> InfectedCom(const std::vector<std::uint8_t>& host) {
    if (host.size() < 3) {
        throw std::invalid_argument("a host program has at least three bytes");
    }
    return InfectedCom(host, {host[0], host[1], host[2]});
}

std::vector<std::uint8_t> OverwrittenProgram(int virusIndex, std::size_t size) {
    if (virusIndex != 1 && virusIndex != 2) {
        throw std::invalid_argument("only viruses 1 and 2 overwrite programs");
    }
    std::vector<std::uint8_t> bytes = Filler(size);
    PlaceSignature(bytes, 16, virusIndex);
    return bytes;
}

CompanionPair CompanionInfected(const std::vector<std::uint8_t>& program) {
    CompanionPair pair{MzProgram(400, {0, 0, 0x100, 0}), program};
    PlaceSignature(pair.infected, 64, 3);
    // A shorter program is complemented whole, and an empty one is left empty. Complementing again
    // restores the bytes: 0x4D becomes 0xB2 and then 0x4D.
    const std::size_t inverted = std::min<std::size_t>(10, program.size());
    for (std::size_t i = 0; i < inverted; ++i) {
        pair.ovl[i] = static_cast<std::uint8_t>(~pair.ovl[i]);
    }
    return pair;
}

std::vector<std::uint8_t> MzProgram(std::size_t size, MzEntry entry) {
    if (size < kMzHeaderSize) {
        throw std::invalid_argument("an MZ program has at least its header");
    }
    std::vector<std::uint8_t> bytes = Filler(size);
    std::fill_n(bytes.begin(), kMzHeaderSize, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    PutMzSize(bytes);
    // The header size is kept in 16-byte paragraphs, so 32 is stored as 2.
    PutLe16(bytes, 8, kMzHeaderSize / 16);
    PutLe16(bytes, 12, 0xFFFF);  // as much memory as there is
    PutLe16(bytes, 24, 28);      // relocations (none) right after the fixed fields
    PutMzEntry(bytes, entry);
    return bytes;
}

std::vector<std::uint8_t> InfectedMz(const std::vector<std::uint8_t>& program, MzEntry saved) {
    std::vector<std::uint8_t> body = Filler(kMzBodySize);
    PlaceSignature(body, kMzSignatureAt, 4);
    PutLe16(body, kMzSavedAt, saved.ip);
    PutLe16(body, kMzSavedAt + 2, saved.cs);
    PutLe16(body, kMzSavedAt + 4, saved.sp);
    PutLe16(body, kMzSavedAt + 6, saved.ss);

    std::vector<std::uint8_t> bytes = program;
    bytes.insert(bytes.end(), body.begin(), body.end());
    // Without the MZ mark, or with too few bytes for the fields PutMzEntry writes, the start stays
    // as it was and only the body is added.
    if (program.size() >= kMzEntryEnd && program[0] == 'M' && program[1] == 'Z') {
        PutMzSize(bytes);
        // With CS 0, IP counts from the end of the header: a 600-byte program has its body at 600
        // - 32 = 568.
        const auto bodyStart = static_cast<std::uint16_t>(program.size() - kMzHeaderSize);
        PutMzEntry(bytes, {bodyStart, 0, 0x0400, 0x0080});
    }
    return bytes;
}

}  // namespace samples
