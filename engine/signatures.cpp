#include "engine/signatures.h"

#include <cstring>
#include <initializer_list>

const char g_virusNames[kVirusCount][kVirusNameSlot] = {
    "COM virus", "Overwrite 1", "Overwrite 2", "Companion", "Parasitic", "Windows 9x-virus",
};

namespace {

// The patterns are stored masked: a program that held them as they are would be found infected
// by a scan of its own file, and so would every program built with this table. They are
// unmasked once, when the program starts.
constexpr std::uint8_t kPatternMask = 0xA5;

struct MaskedPattern {
    std::uint8_t cbPattern = 0;
    std::uint8_t abMasked[kMaxPattern] = {};
};

// Evaluated by the compiler: only the masked bytes reach the program file.
constexpr MaskedPattern Mask(std::initializer_list<std::uint8_t> pattern) {
    MaskedPattern masked;
    for (const std::uint8_t byte : pattern) {
        masked.abMasked[masked.cbPattern++] = static_cast<std::uint8_t>(byte ^ kPatternMask);
    }
    return masked;
}

constexpr MaskedPattern kMaskedPatterns[kVirusCount] = {
    Mask({0x07, 0x24, 0x4C, 0x65, 0x6F, 0x2B, 0x2B, 0x20, 0x56, 0x69, 0x72, 0x75, 0x73, 0x28, 0x4C,
          0x65, 0x6F, 0x20, 0x42, 0x61, 0x73, 0x65, 0x64, 0x29, 0x13, 0x09, 0x19, 0x99, 0xF0}),
    Mask({0xB4, 0x0F, 0xE8, 0x1F, 0x05, 0x50, 0xB8, 0x30, 0x11, 0xB7,
          0x00, 0xB2, 0x00, 0xE8, 0x14, 0x05, 0x58, 0xB1, 0x00, 0x0A}),
    Mask({0x2C, 0x8A, 0xD0, 0x32, 0xF6, 0xC4, 0x7E, 0x06, 0x26, 0x8A,
          0x0D, 0x32, 0xED, 0x2B, 0xCA, 0x72, 0x1C, 0x41, 0x47, 0xAC}),
    Mask({0x01, 0x2E, 0x09, 0x2E, 0x13, 0x63, 0x43, 0x61, 0x4D, 0x70, 0x41, 0x6E,
          0x49, 0x6F, 0x4E, 0x31, 0x2E, 0x30, 0x55, 0x89, 0xE5, 0xB8, 0x0C}),
    Mask({0x33, 0xD2, 0xCD, 0x21, 0xC3, 0xB4, 0x1A, 0xCD, 0x21, 0xC3,
          0xB4, 0x3D, 0x8D, 0x96, 0x4D, 0x04, 0xCD, 0x21, 0x93, 0xC3}),
    Mask({0x6A, 0x00, 0x8D, 0x85, 0xF8, 0x35, 0x40, 0x00, 0x50, 0x6A,
          0x58, 0x8D, 0x85, 0x24, 0x36, 0x40, 0x00, 0x50, 0xFF, 0xB5}),
};

// Read at run time, so that the compiler cannot unmask the table itself and store the result.
volatile std::uint8_t g_patternMask = kPatternMask;

VirusSignature Unmask(int index) {
    const MaskedPattern& masked = kMaskedPatterns[index];
    VirusSignature signature{g_virusNames[index], masked.cbPattern, {}};
    const std::uint8_t mask = g_patternMask;
    for (std::size_t i = 0; i < masked.cbPattern; ++i) {
        signature.abPattern[i] = static_cast<std::uint8_t>(masked.abMasked[i] ^ mask);
    }
    return signature;
}

}  // namespace

const VirusSignature g_signatures[kVirusCount] = {Unmask(0), Unmask(1), Unmask(2),
                                                  Unmask(3), Unmask(4), Unmask(5)};

int FindVirusByName(const char* name) {
    for (int i = 0; i < kVirusCount; ++i) {
        if (std::strcmp(name, g_virusNames[i]) == 0) {
            return i;
        }
    }
    return -1;
}
