#include "engine/prefetched_match.h"

#include <atomic>
#include <memory>
#include <optional>
#include <system_error>

#include "engine/prefetch_reader.h"
#include "engine/scan_file.h"

namespace engine {

namespace {

// Two blocks would keep both threads busy when they run at an even pace; more let the reader go
// on while the matcher lags behind for a moment. Four blocks of 256 KiB still fit the cache.
constexpr std::size_t kPrefetchSlots = 4;

constexpr std::uint64_t kDefaultThreshold = 4 * 1024 * 1024;
std::atomic<std::uint64_t> g_threshold{kDefaultThreshold};

// The calling thread's reader, made on first use and ended with the thread; null when the
// system would not start its thread.
PrefetchReader* ThreadReader() {
    thread_local std::unique_ptr<PrefetchReader> reader;
    if (reader == nullptr) {
        try {
            reader = std::make_unique<PrefetchReader>(kPrefetchBlockSize, kPrefetchSlots);
        } catch (const std::system_error&) {
            return nullptr;
        }
    }
    return reader.get();
}

// Keeps the stream open for the duration of one match, and ends it on every way out, so that
// the caller may close what `read` reads as soon as the match returns.
class OpenStream {
  public:
    OpenStream(PrefetchReader& reader, const BlockReader& read, std::size_t blockSize)
        : reader_(reader) {
        reader_.Start(read, blockSize);
    }
    ~OpenStream() { reader_.Finish(); }
    OpenStream(const OpenStream&) = delete;
    OpenStream& operator=(const OpenStream&) = delete;

  private:
    PrefetchReader& reader_;
};

}  // namespace

int MatchPrefetched(const BlockReader& read, std::size_t blockSize, const CandidateFilter& filter) {
    PrefetchReader* const reader = ThreadReader();
    if (reader == nullptr) {
        return MatchStream(read, blockSize, filter);
    }
    const OpenStream stream(*reader, read, blockSize);
    StreamMatcher matcher(filter);
    for (;;) {
        const PrefetchReader::Block block = reader->Next();
        if (block.got < 0) {
            return SCAN_ACCESS_ERROR;
        }
        const std::optional<int> found =
            matcher.Feed(block.data, static_cast<std::size_t>(block.got));
        reader->Release();
        if (found) {
            return *found;
        }
    }
}

std::uint64_t PrefetchThreshold() {
    return g_threshold.load(std::memory_order_relaxed);
}

void SetPrefetchThreshold(std::uint64_t bytes) {
    g_threshold.store(bytes, std::memory_order_relaxed);
}

}  // namespace engine
