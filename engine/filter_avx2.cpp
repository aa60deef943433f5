#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>

#include "engine/filter_kernels.h"
#include "engine/fingerprint.h"

namespace engine {

namespace {

constexpr std::size_t kLanes = 32;
// Positions judged before one test of the result: fewer branches, and the loads and
// shuffles of neighbouring groups overlap.
constexpr std::size_t kGroups = 4;

struct NibbleTables {
    __m256i low[kFingerprintCount];
    __m256i high[kFingerprintCount];
};

// For each of the 32 positions from `at`: the signatures whose fingerprint lies there, as a
// byte per position. For each fingerprint offset, two nibble lookups give the signatures whose
// byte there it is; a signature remains while it is in every one of those sets.
__attribute__((target("avx2"))) inline __m256i PossibleAt(const std::uint8_t* at,
                                                          const NibbleTables& tables) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i possible = _mm256_set1_epi8(-1);
    for (std::size_t k = 0; k < kFingerprintCount; ++k) {
        const __m256i bytes =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kFingerprintOffsets[k]));
        const __m256i low = _mm256_shuffle_epi8(tables.low[k], _mm256_and_si256(bytes, nibble));
        const __m256i high = _mm256_shuffle_epi8(
            tables.high[k], _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
        possible = _mm256_and_si256(possible, _mm256_and_si256(low, high));
    }
    return possible;
}

// The first of the 32 positions judged in `possible` that may begin a signature (32 if none).
__attribute__((target("avx2"))) inline std::size_t FirstPossible(__m256i possible) {
    const __m256i none = _mm256_cmpeq_epi8(possible, _mm256_setzero_si256());
    const auto hits = ~static_cast<unsigned>(_mm256_movemask_epi8(none));
    return static_cast<std::size_t>(std::countr_zero(hits));
}

}  // namespace

__attribute__((target("avx2"))) std::size_t FindCandidateAvx2(const std::uint8_t* data,
                                                              std::size_t from, std::size_t to) {
    const FingerprintTables& fingerprints = Fingerprints();
    NibbleTables tables;
    for (std::size_t k = 0; k < kFingerprintCount; ++k) {
        tables.low[k] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(fingerprints.byLowNibble[k].data())));
        tables.high[k] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(fingerprints.byHighNibble[k].data())));
    }
    std::size_t s = from;
    for (; s + kGroups * kLanes <= to; s += kGroups * kLanes) {
        __m256i possible[kGroups];
        __m256i any = _mm256_setzero_si256();
        for (std::size_t g = 0; g < kGroups; ++g) {
            possible[g] = PossibleAt(data + s + g * kLanes, tables);
            any = _mm256_or_si256(any, possible[g]);
        }
        if (!_mm256_testz_si256(any, any)) {
            for (std::size_t g = 0;; ++g) {
                if (const std::size_t lane = FirstPossible(possible[g]); lane < kLanes) {
                    return s + g * kLanes + lane;
                }
            }
        }
    }
    for (; s + kLanes <= to; s += kLanes) {
        if (const std::size_t lane = FirstPossible(PossibleAt(data + s, tables)); lane < kLanes) {
            return s + lane;
        }
    }
    return FindCandidateScalar(data, s, to);
}

}  // namespace engine

#endif
