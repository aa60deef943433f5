#if defined(__x86_64__)

#include <emmintrin.h>

#include <bit>

#include "engine/filter_kernels.h"
#include "engine/fingerprint.h"

namespace engine {

// SSE2 has no byte shuffle, so each signature's fingerprint bytes are compared one by one:
// sixteen positions at a time, a position passes when all its bytes agree for one signature.
std::size_t FindCandidateSse2(const std::uint8_t* data, std::size_t from, std::size_t to) {
    const auto& bytes = Fingerprints().bytes;
    // Broadcast once: more constants than registers, and a broadcast costs several instructions
    // where a compare with a value kept in memory costs one.
    __m128i want[kFingerprintCount][kVirusCount];
    for (std::size_t k = 0; k < kFingerprintCount; ++k) {
        for (std::size_t i = 0; i < kVirusCount; ++i) {
            want[k][i] = _mm_set1_epi8(static_cast<char>(bytes[k][i]));
        }
    }
    constexpr std::size_t kLanes = 16;
    std::size_t s = from;
    for (; s + kLanes <= to; s += kLanes) {
        __m128i at[kFingerprintCount];
        for (std::size_t k = 0; k < kFingerprintCount; ++k) {
            at[k] = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(data + s + kFingerprintOffsets[k]));
        }
        __m128i any = _mm_setzero_si128();
        for (std::size_t i = 0; i < kVirusCount; ++i) {
            __m128i all = _mm_cmpeq_epi8(at[0], want[0][i]);
            for (std::size_t k = 1; k < kFingerprintCount; ++k) {
                all = _mm_and_si128(all, _mm_cmpeq_epi8(at[k], want[k][i]));
            }
            any = _mm_or_si128(any, all);
        }
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(any));
        if (hits != 0) {
            return s + static_cast<std::size_t>(std::countr_zero(hits));
        }
    }
    return FindCandidateScalar(data, s, to);
}

}  // namespace engine

#endif
