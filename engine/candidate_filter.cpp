/*
 * Probes the processor once, on first use, and keeps the resulting list for the life of the
 * process; both accessors hand out views into it.
 */
#include "engine/candidate_filter.h"

#include <vector>

#include "engine/filter_kernels.h"

namespace engine {

namespace {

std::vector<CandidateFilter> DetectFilters() {
    std::vector<CandidateFilter> filters = {{"scalar", FindCandidateScalar}};
#if defined(__x86_64__)
    // SSE2 is part of every x86-64 processor; AVX2 is not.
    filters.push_back({"sse2", FindCandidateSse2});
    if (__builtin_cpu_supports("avx2")) {
        filters.push_back({"avx2", FindCandidateAvx2});
    }
#endif
    return filters;
}

}  // namespace

std::span<const CandidateFilter> AvailableFilters() {
    static const std::vector<CandidateFilter> filters = DetectFilters();
    return filters;
}

const CandidateFilter& FastestFilter() {
    // Push order is the ranking, and the unconditional scalar entry keeps back() valid.
    static const CandidateFilter& fastest = AvailableFilters().back();
    return fastest;
}

}  // namespace engine
