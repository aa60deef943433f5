#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/candidate_filter.h"

namespace engine {

// How much the file matcher asks for with each read.
inline constexpr std::size_t kScanBlockSize = 256 * 1024;

// Reads the next bytes of a stream into dest[0, size): returns how many it read (fewer than
// asked is not the end), 0 at the end of the stream, or a negative number when reading failed.
using BlockReader = std::function<std::ptrdiff_t(std::uint8_t* dest, std::size_t size)>;

// The scan result for the whole of `bytes`: the signature that begins at the smallest offset,
// ties to the lowest index, or SCAN_CLEAN.
int MatchBytes(std::span<const std::uint8_t> bytes,
               const CandidateFilter& filter = FastestFilter());

// The same for a stream delivered by `read` in reads of at most `blockSize` bytes, with memory
// that does not grow with the stream. A failed read yields SCAN_ACCESS_ERROR, unless a signature
// was already certain from the bytes before it.
int MatchStream(const BlockReader& read, std::size_t blockSize = kScanBlockSize,
                const CandidateFilter& filter = FastestFilter());

}  // namespace engine
