#include "engine/chunked_match.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/scan_file.h"
#include "engine/signatures.h"

namespace engine {

namespace {

// How far into the next chunk a signature that begins in a chunk can reach.
constexpr std::uint64_t kReach = kMaxPattern - 1;

// The answer of a chunk that settles the file's: a signature that begins in the chunk, or a
// failed read. A signature found beginning in the bytes of the next chunk is that chunk's.
bool Decides(const SignatureMatch& found, std::size_t chunkSize) {
    return found.result == SCAN_ACCESS_ERROR || (found.result >= 0 && found.offset < chunkSize);
}

SignatureMatch LocateInChunk(const PositionalReader& readAt, std::uint64_t size,
                             std::uint64_t chunk, const ChunkPlan& plan,
                             const CandidateFilter& filter) {
    const std::uint64_t from = chunk * plan.chunkSize;
    const std::uint64_t to = std::min(size, from + plan.chunkSize + kReach);
    std::uint64_t offset = from;
    const auto read = [&](std::uint8_t* dest, std::size_t want) -> std::ptrdiff_t {
        if (offset >= to) {
            return 0;
        }
        const std::ptrdiff_t got = readAt(
            offset, dest, static_cast<std::size_t>(std::min<std::uint64_t>(want, to - offset)));
        // A read that finds nothing, or fails, ends the stream: no more reads follow.
        if (got > 0) {
            offset += static_cast<std::uint64_t>(got);
        }
        return got;
    };
    return LocateInStream(read, plan.blockSize, filter);
}

}  // namespace

SignatureMatch LocateInFile(const PositionalReader& readAt, std::uint64_t size, ScanHelper* helper,
                            const ChunkPlan& plan, const CandidateFilter& filter) {
    const std::uint64_t chunks = (size + plan.chunkSize - 1) / plan.chunkSize;
    // Most files fit in one chunk: they are one stream, with nothing to share out.
    if (chunks <= 1) {
        return LocateInChunk(readAt, size, 0, plan, filter);
    }
    std::atomic<std::uint64_t> next{0};
    // The earliest chunk that has decided so far (`chunks` while none has), and its answer.
    std::atomic<std::uint64_t> decidedChunk{chunks};
    std::mutex decidedMutex;
    SignatureMatch decided;
    const std::function<void()> work = [&] {
        for (std::uint64_t chunk; (chunk = next.fetch_add(1)) < decidedChunk.load();) {
            const SignatureMatch found = LocateInChunk(readAt, size, chunk, plan, filter);
            if (Decides(found, plan.chunkSize)) {
                std::lock_guard lock(decidedMutex);
                if (chunk < decidedChunk.load()) {
                    decided = found;
                    if (found.result >= 0) {
                        decided.offset += chunk * plan.chunkSize;
                    }
                    decidedChunk.store(chunk);
                }
            }
        }
    };
    if (helper != nullptr) {
        helper->RunBeside(work);
    } else {
        work();
    }
    return decided;
}

}  // namespace engine
