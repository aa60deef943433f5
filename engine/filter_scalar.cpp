/*
 * Judges positions one at a time, which also serves the vector filters for tails shorter than a
 * vector.
 */
#include "engine/filter_kernels.h"
#include "engine/fingerprint.h"

namespace engine {

std::size_t FindCandidateScalar(const std::uint8_t* data, std::size_t from, std::size_t to) {
    const auto& byByte = Fingerprints().byByte;
    for (std::size_t s = from; s < to; ++s) {
        SignatureSet possible = byByte[0][data[s + kFingerprintOffsets[0]]];
        for (std::size_t k = 1; k < kFingerprintCount && possible != 0; ++k) {
            // Sets 0b101 and 0b100 leave 0b100: only signature 2 matches both bytes.
            possible &= byByte[k][data[s + kFingerprintOffsets[k]]];
        }
        if (possible != 0) {
            return s;
        }
    }
    return to;
}

}  // namespace engine
