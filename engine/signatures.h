#pragma once

#include <array>
#include <cstdint>

// The six built-in virus signatures and their names. One virus index (0..5) names the same
// virus in g_virusNames, in g_signatures and in the cures.

inline constexpr int kVirusCount = 6;
inline constexpr int kVirusNameSlot = 32;
inline constexpr int kMaxPattern = 30;

extern const char g_virusNames[kVirusCount][kVirusNameSlot];

struct VirusSignature {
    const char* pszName;
    std::uint8_t cbPattern;
    std::uint8_t abPattern[kMaxPattern];
};

// Filled when the program starts (the program file keeps the patterns masked): not for use by
// the initialiser of another static object.
extern const VirusSignature g_signatures[kVirusCount];

// The virus index whose name equals `name` exactly (byte for byte), or -1.
int FindVirusByName(const char* name);
