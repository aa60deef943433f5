#include "engine/matcher.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/fingerprint.h"
#include "engine/scan_file.h"
#include "engine/signatures.h"

namespace engine {

namespace {

// Before the end of a stream the filter judges every position that is not carried over to the
// next block (the last kMaxPattern - 1).
static_assert(kFilterReach - 1 <= kMaxPattern - 1);

// The lowest virus index whose signature lies whole at the start of bytes[0, avail), or
// SCAN_CLEAN.
int SignatureAt(const std::uint8_t* bytes, std::size_t avail) {
    for (int i = 0; i < kVirusCount; ++i) {
        const VirusSignature& sig = g_signatures[i];
        if (bytes[0] == sig.abPattern[0] && sig.cbPattern <= avail &&
            std::memcmp(bytes, sig.abPattern, sig.cbPattern) == 0) {
            return i;
        }
    }
    return SCAN_CLEAN;
}

// A signature and the position in a buffer where it begins.
struct Found {
    int result = SCAN_CLEAN;
    std::size_t at = 0;
};

// The signature that begins at the smallest position below `to` and lies whole within
// data[0, size), ties to the lowest index, or SCAN_CLEAN. Candidates come in position order, so
// the first one verified is the answer.
Found FindEarliest(const std::uint8_t* data, std::size_t size, std::size_t to,
                   FindCandidateFn find) {
    // Every signature is at least kFilterReach bytes long, so the positions nearer the end than
    // that (only ever below `to` at the end of the stream) cannot begin a whole one.
    const std::size_t end = size >= kFilterReach ? std::min(to, size - kFilterReach + 1) : 0;
    for (std::size_t s = find(data, 0, end); s < end; s = find(data, s + 1, end)) {
        const int found = SignatureAt(data + s, size - s);
        if (found != SCAN_CLEAN) {
            return {found, s};
        }
    }
    return {};
}

// One buffer per thread, reused for every stream: the scan's memory does not grow with the
// files or with their number.
std::uint8_t* ScanBuffer(std::size_t size) {
    thread_local std::vector<std::uint8_t> buffer;
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    return buffer.data();
}

}  // namespace

int MatchBytes(std::span<const std::uint8_t> bytes, const CandidateFilter& filter) {
    return FindEarliest(bytes.data(), bytes.size(), bytes.size(), filter.find).result;
}

int MatchStream(const BlockReader& read, std::size_t blockSize, const CandidateFilter& filter) {
    return LocateInStream(read, blockSize, filter).result;
}

SignatureMatch LocateInStream(const BlockReader& read, std::size_t blockSize,
                              const CandidateFilter& filter) {
    std::uint8_t* const block = ScanBuffer(kCarryRoom + blockSize) + kCarryRoom;
    StreamMatcher matcher(filter);
    for (;;) {
        const std::ptrdiff_t got = read(block, blockSize);
        if (got < 0) {
            return {SCAN_ACCESS_ERROR, 0};
        }
        if (const std::optional<int> found = matcher.Feed(block, static_cast<std::size_t>(got))) {
            return {*found, matcher.FoundAt()};
        }
    }
}

std::optional<int> StreamMatcher::Feed(std::uint8_t* block, std::size_t got) {
    std::uint8_t* const data = block - carried_;
    std::memcpy(data, carry_.data(), carried_);
    const std::size_t size = carried_ + got;
    const bool end = got == 0;
    // Before the end, a position is settled only when the longest signature would fit after it;
    // the rest waits for the next block.
    const std::size_t settled = end ? size : (size > kCarry ? size - kCarry : 0);
    const Found found = FindEarliest(data, size, settled, filter_.find);
    if (found.result != SCAN_CLEAN || end) {
        foundAt_ = carriedAt_ + found.at;
        return found.result;
    }
    carriedAt_ += settled;
    carried_ = size - settled;
    std::memcpy(carry_.data(), data + settled, carried_);
    return std::nullopt;
}

}  // namespace engine
