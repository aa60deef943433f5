#pragma once

#include <cstddef>
#include <cstdint>

// The candidate searches behind CandidateFilter, one per instruction set.
namespace engine {

std::size_t FindCandidateScalar(const std::uint8_t* data, std::size_t from, std::size_t to);

#if defined(__x86_64__)
std::size_t FindCandidateSse2(const std::uint8_t* data, std::size_t from, std::size_t to);
std::size_t FindCandidateAvx2(const std::uint8_t* data, std::size_t from, std::size_t to);
#endif

}  // namespace engine
