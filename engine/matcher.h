#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "engine/candidate_filter.h"
#include "engine/scan_result.h"
#include "engine/signatures.h"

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

// A scan result with, for a virus index, the offset in the stream where its signature begins.
struct SignatureMatch {
    int result = SCAN_CLEAN;
    std::uint64_t offset = 0;
};

// MatchStream, telling also where the signature found begins: a cure needs to know whether it
// lies in the part of the file that the cure removes.
SignatureMatch LocateInStream(const BlockReader& read, std::size_t blockSize = kScanBlockSize,
                              const CandidateFilter& filter = FastestFilter());

// Room that a stream's buffer keeps free before each block, for the bytes of the block before
// that are still undecided; a multiple of 64 so that every block begins on a cache-line boundary.
inline constexpr std::size_t kCarryRoom = 64;

// The matching of one stream that arrives block by block in buffers of the caller's: the result
// of MatchStream, with the reading left to the caller.
class StreamMatcher {
  public:
    explicit StreamMatcher(const CandidateFilter& filter = FastestFilter()) : filter_(filter) {}

    // Matches the next `got` bytes of the stream, which lie at `block`; 0 bytes is the end of the
    // stream. The kCarryRoom bytes before `block` are the matcher's to write, and the bytes of
    // the block are not needed after the call. Gives the scan result once it is certain (always
    // at the end).
    std::optional<int> Feed(std::uint8_t* block, std::size_t got);
    // Where in the stream the signature that Feed gave begins.
    std::uint64_t FoundAt() const { return foundAt_; }

  private:
    // A signature may begin in the last bytes of a block without being whole in it yet; they
    // are judged again with the next block behind them.
    static constexpr std::size_t kCarry = kMaxPattern - 1;
    static_assert(kCarry <= kCarryRoom);

    const CandidateFilter& filter_;
    std::array<std::uint8_t, kCarry> carry_{};
    std::size_t carried_ = 0;
    std::uint64_t carriedAt_ = 0;  // the stream offset of the first byte carried
    std::uint64_t foundAt_ = 0;
};

}  // namespace engine
