#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/candidate_filter.h"
#include "engine/matcher.h"
#include "engine/scan_helper.h"

namespace engine {

// Reads bytes of a file from `offset` on into dest[0, size), like pread: returns how many it
// read (fewer than asked is not the end), 0 at the end of the file, or a negative number when
// reading failed. It may be called from two threads at once.
using PositionalReader =
    std::function<std::ptrdiff_t(std::uint64_t offset, std::uint8_t* dest, std::size_t size)>;

// The parts that a large file is matched in. The copy out of the page cache and the matching
// take about as long as each other, so two threads that each read and match parts of their own
// come far nearer the speed of the copy alone than one thread doing both. Parts this large cost
// a hand-over that does not count, and keep the two threads' reads close together on the disk.
inline constexpr std::size_t kChunkSize = 4 * 1024 * 1024;

struct ChunkPlan {
    std::size_t chunkSize = kChunkSize;
    std::size_t blockSize = kScanBlockSize;
};

// LocateInStream for bytes [0, size) of a file: the same answer, found by matching the file in
// chunks that the calling thread and `helper` (may be null) take in turn, each read in blocks.
// A chunk is matched with the bytes of the next that a signature beginning in it could reach.
// The earliest chunk that finds a signature beginning in it, or a failed read, decides; chunks
// after it are not read. A read that finds nothing ends its chunk (the file has shrunk).
SignatureMatch LocateInFile(const PositionalReader& readAt, std::uint64_t size, ScanHelper* helper,
                            const ChunkPlan& plan = {},
                            const CandidateFilter& filter = FastestFilter());

}  // namespace engine
