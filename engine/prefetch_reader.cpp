#include "engine/prefetch_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace engine {

namespace {

// Long enough to spin through the read or the match of a block, so that neither side sleeps
// while a stream flows; short enough to cost nothing worth counting when it does not.
constexpr std::chrono::microseconds kSpinLimit{100};

// Far longer than a read from the page cache takes, and than another thread of the process
// (the window painting) keeps a processor: a wait this long for a read under way means that the
// helper has lost its processor for good (or that the disk is slow, when the overlap saves
// little anyway).
constexpr std::chrono::microseconds kStall{2000};
// How long streams go without the helper after one stalled: doubled while they go on stalling,
// so that a loaded machine sees the helper tried now and then, not for every file.
constexpr std::chrono::milliseconds kShortestAlone{10};
constexpr std::chrono::milliseconds kLongestAlone{1000};

// Blocks begin on cache-line boundaries, which the copy from the page cache and the vector
// loads of the filters prefer.
constexpr std::size_t kLine = 64;
static_assert(kCarryRoom % kLine == 0);

std::size_t RoundUpToLine(std::size_t n) {
    return (n + kLine - 1) / kLine * kLine;
}

}  // namespace

PrefetchReader::PrefetchReader(std::size_t blockCapacity, std::size_t slotCount)
    : capacity_(blockCapacity),
      slotCount_(std::max<std::size_t>(slotCount, 2)),
      stride_(kCarryRoom + RoundUpToLine(blockCapacity)),
      storage_(slotCount_ * stride_ + kLine - 1),
      slots_(storage_.data() +
             (kLine - reinterpret_cast<std::uintptr_t>(storage_.data()) % kLine) % kLine),
      gots_(slotCount_),
      alone_(kShortestAlone),
      toReader_(kSpinLimit),
      toConsumer_(kSpinLimit),
      thread_([this] { Run(); }) {}

PrefetchReader::~PrefetchReader() {
    quit_.store(true);
    toReader_.Notify();
    thread_.join();
}

std::uint8_t* PrefetchReader::SlotData(std::uint64_t block) const {
    return slots_ + static_cast<std::size_t>(block % slotCount_) * stride_ + kCarryRoom;
}

std::ptrdiff_t& PrefetchReader::SlotGot(std::uint64_t block) {
    return gots_[static_cast<std::size_t>(block % slotCount_)];
}

void PrefetchReader::Start(const BlockReader& read, std::size_t blockSize) {
    read_ = &read;
    blockSize_ = std::min(blockSize, capacity_);
    state_.store(0);
    released_.store(0);
    taken_ = 0;
    stalled_ = false;
    helped_ = Clock::now() >= aloneUntil_;
    // Unhelped, the consumer reads every block itself.
    stop_.store(!helped_);
    if (helped_) {
        started_.fetch_add(1);
        toReader_.Notify();
    }
}

PrefetchReader::Block PrefetchReader::Next() {
    const std::uint64_t block = taken_++;
    for (;;) {
        const std::uint64_t state = state_.load();
        if (state >> kCountShift > block) {
            return {SlotData(block), SlotGot(block)};
        }
        // Nobody is reading the block: the helper is asleep or has not been scheduled.
        if (Claim(state)) {
            ReadClaimed(state, toReader_);
            return {SlotData(block), SlotGot(block)};
        }
        const Clock::time_point start = Clock::now();
        toConsumer_.Wait([this, block] {
            const std::uint64_t now = state_.load();
            return now >> kCountShift > block || (now & kReading) == 0;
        });
        if (Clock::now() - start > kStall) {
            stalled_ = true;
            stop_.store(true);
        }
    }
}

void PrefetchReader::Release() {
    released_.fetch_add(1);
    toReader_.Notify();
}

void PrefetchReader::Finish() {
    if (helped_) {
        stop_.store(true);
        toReader_.Notify();
        const std::uint64_t stream = started_.load();
        toConsumer_.Wait([this, stream] { return finished_.load() == stream; });
    }
    if (stalled_) {
        aloneUntil_ = Clock::now() + alone_;
        alone_ = std::min<Clock::duration>(2 * alone_, kLongestAlone);
    } else if (helped_) {
        alone_ = kShortestAlone;
    }
}

bool PrefetchReader::Claim(std::uint64_t seen) {
    return (seen & (kReading | kEnded)) == 0 &&
           state_.compare_exchange_strong(seen, seen | kReading);
}

void PrefetchReader::ReadClaimed(std::uint64_t claimed, WakeSignal& other) {
    const std::uint64_t block = claimed >> kCountShift;
    const std::ptrdiff_t got = (*read_)(SlotData(block), blockSize_);
    SlotGot(block) = got;
    state_.store((block + 1) << kCountShift | (got <= 0 ? kEnded : 0));
    other.Notify();
}

void PrefetchReader::Run() {
    for (std::uint64_t served = 0;;) {
        toReader_.Wait([this, served] { return quit_.load() || started_.load() != served; });
        // The owner ends the reader only between streams.
        if (quit_.load()) {
            return;
        }
        served = started_.load();
        ReadStream();
        finished_.store(served);
        toConsumer_.Notify();
    }
}

void PrefetchReader::ReadStream() {
    for (;;) {
        std::uint64_t state = 0;
        toReader_.Wait([this, &state] {
            state = state_.load();
            return stop_.load() || (state & kEnded) != 0 ||
                   ((state & kReading) == 0 &&
                    (state >> kCountShift) - released_.load() < slotCount_);
        });
        if (stop_.load() || (state & kEnded) != 0) {
            return;
        }
        if (Claim(state)) {
            ReadClaimed(state, toConsumer_);
        }
    }
}

}  // namespace engine
