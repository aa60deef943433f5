#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/signatures.h"

namespace engine {

// Where, counted from the first byte of a signature, the candidate filters look: a position can
// begin a signature only if the bytes at these offsets from it are that signature's bytes there.
// The first bytes of the signatures, and the few after them, are common instruction openings
// (push 0, xor dx,dx, mov ah...), found every few bytes in real programs; these two offsets lie
// past them, inside even the shortest signature, where the pairs of bytes of all six together
// turn up about once in 30 KB of x86 program code. Two offsets rather than three keep the
// vector filters to four shuffles per 32 positions.
inline constexpr std::array<std::size_t, 2> kFingerprintOffsets = {6, 14};
inline constexpr std::size_t kFingerprintCount = kFingerprintOffsets.size();

// How many bytes from a position a filter reads to judge it.
inline constexpr std::size_t kFilterReach = kFingerprintOffsets.back() + 1;

// One bit per signature (bit i for virus index i), so that one byte answers for all six.
using SignatureSet = std::uint8_t;
static_assert(kVirusCount <= 8, "a SignatureSet holds one bit per signature");

// The fingerprint bytes of the six signatures in the forms the filters use.
struct FingerprintTables {
    // byByte[k][b]: the signatures whose byte at kFingerprintOffsets[k] is b.
    std::array<std::array<SignatureSet, 256>, kFingerprintCount> byByte;
    // The same split by nibble for 16-entry shuffle lookups: a byte b is the fingerprint byte of
    // signature i exactly when bit i is set in both byLowNibble[k][b & 15] and
    // byHighNibble[k][b >> 4], because each signature has a bit of its own.
    std::array<std::array<SignatureSet, 16>, kFingerprintCount> byLowNibble;
    std::array<std::array<SignatureSet, 16>, kFingerprintCount> byHighNibble;
    // bytes[k][i]: the byte of signature i at kFingerprintOffsets[k].
    std::array<std::array<std::uint8_t, kVirusCount>, kFingerprintCount> bytes;
};

const FingerprintTables& Fingerprints();

}  // namespace engine
