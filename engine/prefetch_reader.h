#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/matcher.h"
#include "engine/wake_signal.h"

namespace engine {

// Reads a stream ahead on a thread of its own, into a ring of fixed buffers, so that one block
// can be matched while the next ones are being read. It serves one consuming thread and one
// stream at a time. Its thread lives as long as the reader and sleeps while there is no stream.
//
// The reads stay one after the other, in order, but either thread may make one: the consumer
// that needs a block nobody is reading reads it itself rather than wait for the helper to be
// woken or scheduled. The overlap pays only while both threads have a processor: when the
// consumer finds itself waiting for a read that the helper began but could not go on with, the
// consumer reads the rest of the stream alone, and the next streams too for a while.
class PrefetchReader {
  public:
    // One block of the stream as the BlockReader returned it.
    struct Block {
        std::uint8_t* data;  // the kCarryRoom bytes before it are free for the consumer
        std::ptrdiff_t got;  // 0 at the end of the stream, negative when the read failed
    };

    // Buffers for `slotCount` (at least 2) blocks of at most `blockCapacity` bytes. Throws
    // std::system_error when the system cannot start another thread.
    PrefetchReader(std::size_t blockCapacity, std::size_t slotCount);
    // No stream may be open.
    ~PrefetchReader();
    PrefetchReader(const PrefetchReader&) = delete;
    PrefetchReader& operator=(const PrefetchReader&) = delete;

    // Starts reading `read` in blocks of `blockSize` bytes (at most the capacity). `read` is
    // called by one thread at a time, and only until Finish() returns.
    void Start(const BlockReader& read, std::size_t blockSize);
    // The next block of the stream, in order. After a block whose `got` is 0 or negative there
    // is none.
    Block Next();
    // Gives the block that Next() returned last back to be read into again.
    void Release();
    // Ends the stream, at its end or before: once this returns, `read` is not running and will
    // not be called again.
    void Finish();

  private:
    // The reading of the stream in one word, so that taking on the next read, and completing
    // it, are single atomic steps: kReading while a read runs, kEnded once one has found the
    // end or failed, and above them the number of blocks read.
    static constexpr std::uint64_t kReading = 1;
    static constexpr std::uint64_t kEnded = 2;
    static constexpr int kCountShift = 2;

    using Clock = std::chrono::steady_clock;

    void Run();
    void ReadStream();
    // Takes on the read of the next block if `seen` is still the state and no read runs.
    bool Claim(std::uint64_t seen);
    // Reads the block claimed in state `claimed`, then tells `other` thread.
    void ReadClaimed(std::uint64_t claimed, WakeSignal& other);
    std::uint8_t* SlotData(std::uint64_t block) const;
    std::ptrdiff_t& SlotGot(std::uint64_t block);

    const std::size_t capacity_;
    const std::size_t slotCount_;
    const std::size_t stride_;
    std::vector<std::uint8_t> storage_;
    std::uint8_t* slots_;
    // What `read` returned for the block in each slot, published by `state_`.
    std::vector<std::ptrdiff_t> gots_;

    // The stream; written by Start() while the reader's thread waits, published by `started_`.
    const BlockReader* read_ = nullptr;
    std::size_t blockSize_ = 0;
    // Counted over the reader's life: streams started, and streams the thread is done with.
    std::atomic<std::uint64_t> started_{0};
    std::atomic<std::uint64_t> finished_{0};
    std::atomic<std::uint64_t> state_{0};
    // Blocks the consumer has given back.
    std::atomic<std::uint64_t> released_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> quit_{false};
    // The consumer's own: blocks Next() has handed out, whether the stream has been given the
    // helper, whether it stalled, and until when the streams go without the helper.
    std::uint64_t taken_ = 0;
    bool helped_ = false;
    bool stalled_ = false;
    Clock::time_point aloneUntil_;
    Clock::duration alone_;

    WakeSignal toReader_;
    WakeSignal toConsumer_;
    // Last, so that the thread starts once everything it uses exists.
    std::thread thread_;
};

}  // namespace engine
