#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/candidate_filter.h"
#include "engine/matcher.h"

namespace engine {

// Blocks read ahead are no larger than the scanner's own: with the hand-over spun through it
// costs little, and small blocks are still in the cache when they are matched (measured against
// 512 KiB and 1 MiB).
inline constexpr std::size_t kPrefetchBlockSize = kScanBlockSize;

// The result of MatchStream for `read` (in blocks of at most kPrefetchBlockSize), read ahead
// on a helper thread while this thread matches the blocks already read. Each calling thread
// has one helper of its own, started by its first call and ended with the calling thread.
// `read` runs on the helper, and never after this returns.
int MatchPrefetched(const BlockReader& read, std::size_t blockSize = kPrefetchBlockSize,
                    const CandidateFilter& filter = FastestFilter());

// Files shorter than this are matched by the scanning thread alone: for them, handing the
// reading to the helper saves little or nothing (measured: no gain at 1 MiB, some at 2 MiB,
// clear gain from 4 MiB on).
std::uint64_t PrefetchThreshold();
// Moves the threshold (tests send small files down the read-ahead path with it).
void SetPrefetchThreshold(std::uint64_t bytes);

}  // namespace engine
