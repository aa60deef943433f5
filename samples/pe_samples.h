#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// PE32 programs whose last section is virus 5, built from scratch as bytes for tests and the
// demo tree. None of them is a working program.
namespace samples {

struct PeOptions {
    std::uint32_t ntHeaders = 128;   // e_lfanew
    std::uint16_t sections = 4;      // the virus's section, the last, included
    std::uint32_t entryPoint = 500;  // AddressOfEntryPoint as the virus left it
    std::uint32_t delta = 200;       // the value d kept 9 bytes into the virus's raw data
    std::uint32_t imageSize = 0x6000;
    std::uint32_t virusSize = 0x1000;  // VirtualSize of the last section
    std::size_t trailing = 0;          // bytes stored behind the last section's raw data
};

inline constexpr std::size_t kPeRawSectionSize = 0x200;

struct PeSample {
    std::vector<std::uint8_t> bytes;
    std::uint32_t lastRawData = 0;  // PointerToRawData of the last section
};

// Headers padded to 512 bytes, then each section's 512 bytes of raw data in turn, then
// `trailing` bytes. The last section keeps d at its offset 9 and signature 5 behind it.
PeSample InfectedPe(const PeOptions& options = {});

}  // namespace samples
