/*
 * Lays out a PE32 image as a zeroed header area followed by filler, then writes the header fields,
 * the section table and the last section's own data over it. All positions are worked out from the
 * options first, so that the buffer size, the raw data pointers and the stored header size agree.
 */
#include "samples/pe_samples.h"

#include <stdexcept>

#include "bytes/little_endian.h"
#include "samples/sample_bytes.h"

namespace samples {

namespace {

// The signature takes 4 bytes, the file header 20 and the optional header 224, the same 224 that
// InfectedPe stores as its size.
constexpr std::size_t kSectionTableAt = 248;  // from the NT headers' start
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSignatureAt = 32;  // in the virus's raw data, clear of d at 9..12
constexpr std::uint32_t kSectionAlignment = 0x1000;

void PutSectionHeader(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t index,
                      std::uint32_t virtualSize, std::uint32_t rawData) {
    // The characters not listed are zero, which pads the name to its eight bytes. The index must
    // be a single digit, as the limit of nine sections ensures.
    const char name[8] = {'.', 's', 'e', 'c', static_cast<char>('0' + index)};
    for (std::size_t i = 0; i < sizeof name; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(name[i]);
    }
    PutLe32(bytes, at + 8, virtualSize);
    // Section 0 is placed at 0x1000 and section 3 at 0x4000, so the first page is left to the
    // headers.
    PutLe32(bytes, at + 12, static_cast<std::uint32_t>(kSectionAlignment * (index + 1)));
    PutLe32(bytes, at + 16, kPeRawSectionSize);
    PutLe32(bytes, at + 20, rawData);
    PutLe32(bytes, at + 36, 0x60000020);  // code, readable, executable
}

}  // namespace

PeSample InfectedPe(const PeOptions& options) {
    const std::size_t lfanew = options.ntHeaders;
    // Below 64 the NT headers would run into the DOS header, whose pointer to them fills bytes 60
    // to 63. Without a section there would be no place for the delta and the signature.
    if (options.sections == 0 || lfanew < 64 || options.sections > 9) {
        throw std::invalid_argument("a sample has 1 to 9 sections behind the DOS header");
    }
    const std::size_t tableEnd = lfanew + kSectionTableAt + kSectionHeaderSize * options.sections;
    // Rounds up to whole 512-byte blocks. The defaults give 128 + 248 + 160 = 536, so the headers
    // take 1024 bytes and the raw data ends at 3072.
    const std::size_t headers =
        (tableEnd + kPeRawSectionSize - 1) / kPeRawSectionSize * kPeRawSectionSize;
    const std::size_t rawEnd = headers + kPeRawSectionSize * options.sections;

    PeSample sample;
    sample.bytes.assign(headers, 0);
    const std::vector<std::uint8_t> raw = Filler(rawEnd - headers + options.trailing);
    sample.bytes.insert(sample.bytes.end(), raw.begin(), raw.end());
    std::vector<std::uint8_t>& bytes = sample.bytes;

    bytes[0] = 'M';
    bytes[1] = 'Z';
    PutLe32(bytes, 60, static_cast<std::uint32_t>(lfanew));
    // The two zero bytes that complete this signature are already there from the zeroed header
    // area.
    bytes[lfanew] = 'P';
    bytes[lfanew + 1] = 'E';
    PutLe16(bytes, lfanew + 4, 0x014C);  // i386
    PutLe16(bytes, lfanew + 6, options.sections);
    PutLe16(bytes, lfanew + 20, 224);     // SizeOfOptionalHeader: PE32
    PutLe16(bytes, lfanew + 22, 0x0102);  // executable, 32-bit
    PutLe16(bytes, lfanew + 24, 0x010B);  // PE32 magic
    PutLe32(bytes, lfanew + 40, options.entryPoint);
    PutLe32(bytes, lfanew + 52, 0x00400000);  // ImageBase
    PutLe32(bytes, lfanew + 56, kSectionAlignment);
    PutLe32(bytes, lfanew + 60, static_cast<std::uint32_t>(kPeRawSectionSize));
    PutLe32(bytes, lfanew + 80, options.imageSize);
    PutLe32(bytes, lfanew + 84, static_cast<std::uint32_t>(headers));
    PutLe16(bytes, lfanew + 92, 2);  // Windows GUI

    for (std::size_t k = 0; k < options.sections; ++k) {
        const bool last = k + 1 == options.sections;
        const auto rawData = static_cast<std::uint32_t>(headers + kPeRawSectionSize * k);
        PutSectionHeader(bytes, lfanew + kSectionTableAt + kSectionHeaderSize * k, k,
                         last ? options.virusSize : kSectionAlignment, rawData);
        if (last) {
            sample.lastRawData = rawData;
        }
    }
    // These go in last, over the filler. By default the last raw data starts at 1024 + 3 * 512 =
    // 2560, which puts the delta at 2569 and the signature at 2592.
    PutLe32(bytes, sample.lastRawData + 9, options.delta);
    PlaceSignature(bytes, sample.lastRawData + kSignatureAt, 5);
    return sample;
}

}  // namespace samples
