#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

// The first position in [from, to) of `data` at which some signature may begin, or `to` when
// there is none. It reads data[from] up to data[to - 1 + kFilterReach - 1], so the caller must
// have those bytes.
using FindCandidateFn = std::size_t (*)(const std::uint8_t* data, std::size_t from, std::size_t to);

// One implementation of the candidate search; they all return the same positions.
struct CandidateFilter {
    const char* name;
    FindCandidateFn find;
};

// Every filter this processor can run, the portable one first and the fastest last.
std::span<const CandidateFilter> AvailableFilters();

// The fastest filter this processor can run.
const CandidateFilter& FastestFilter();

}  // namespace engine
