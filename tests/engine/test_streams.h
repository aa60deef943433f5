#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "engine/candidate_filter.h"
#include "engine/matcher.h"
#include "engine/signatures.h"

namespace engine_testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Signature(int index) {
    const VirusSignature& sig = g_signatures[index];
    return Bytes(sig.abPattern, sig.abPattern + sig.cbPattern);
}

// `bytes` with `insert` written over them from `at` on.
inline Bytes Planted(Bytes bytes, const Bytes& insert, std::size_t at) {
    std::copy(insert.begin(), insert.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();

// A stream over `bytes` that hands out pieces of the sizes in `pieces` in turn (never more than
// asked), and fails every read once `failAt` bytes have been handed out.
class FakeStream {
  public:
    FakeStream(const Bytes& bytes, std::vector<std::size_t> pieces, std::size_t failAt)
        : bytes_(bytes), pieces_(std::move(pieces)), failAt_(failAt) {}

    std::ptrdiff_t Read(std::uint8_t* dest, std::size_t size) {
        if (pos_ >= failAt_) {
            return -1;
        }
        const std::size_t piece = pieces_[turn_++ % pieces_.size()];
        const std::size_t n = std::min({size, piece, bytes_.size() - pos_, failAt_ - pos_});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, dest);
        pos_ += n;
        return static_cast<std::ptrdiff_t>(n);
    }

  private:
    const Bytes& bytes_;
    std::vector<std::size_t> pieces_;
    std::size_t failAt_;
    std::size_t pos_ = 0;
    std::size_t turn_ = 0;
};

// MatchStream, or a matcher that gives the same results.
using StreamMatchFn = int (*)(const engine::BlockReader& read, std::size_t blockSize,
                              const engine::CandidateFilter& filter);

// The result of `match` over a FakeStream of `bytes`.
inline int MatchFake(StreamMatchFn match, const Bytes& bytes, std::size_t blockSize,
                     const engine::CandidateFilter& filter,
                     std::vector<std::size_t> pieces = {kNoFailure},
                     std::size_t failAt = kNoFailure) {
    FakeStream stream(bytes, std::move(pieces), failAt);
    return match(
        [&stream](std::uint8_t* dest, std::size_t size) { return stream.Read(dest, size); },
        blockSize, filter);
}

// Random bytes in which the signatures' own bytes, and especially their first bytes, are
// frequent, so that attempts begin, run on and fail all the time.
class BusyBytes {
  public:
    explicit BusyBytes(std::uint32_t seed) : random_(seed) {
        for (int i = 0; i < kVirusCount; ++i) {
            const Bytes sig = Signature(i);
            patternBytes_.insert(patternBytes_.end(), sig.begin(), sig.end());
        }
    }

    Bytes Make(std::size_t size) {
        Bytes bytes(size);
        for (std::uint8_t& b : bytes) {
            const auto kind = Below(4);
            if (kind == 0) {
                b = static_cast<std::uint8_t>(Below(256));
            } else if (kind == 1) {
                b = g_signatures[Below(kVirusCount)].abPattern[0];
            } else {
                b = patternBytes_[Below(patternBytes_.size())];
            }
        }
        return bytes;
    }

    // `size` such bytes with up to three signatures, whole or spoilt, written over them (cut
    // off at the end).
    Bytes MakePlanted(std::size_t size) {
        Bytes bytes = Make(size);
        for (int planted = Below(4); planted > 0 && size > 0; --planted) {
            const Bytes piece = Piece(Below(kVirusCount), Below(3) == 0);
            const std::size_t at = Below(size);
            std::copy_n(piece.begin(), std::min(piece.size(), size - at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return bytes;
    }

    // A signature, cut short or with one byte changed unless `whole`.
    Bytes Piece(int index, bool whole) {
        Bytes sig = Signature(index);
        if (!whole) {
            if (Below(2) == 0) {
                sig.resize(1 + Below(sig.size() - 1));
            } else {
                sig[Below(sig.size())] ^= static_cast<std::uint8_t>(1 + Below(255));
            }
        }
        return sig;
    }

    std::size_t Below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }
    int Below(int n) { return static_cast<int>(Below(static_cast<std::size_t>(n))); }

  private:
    std::mt19937 random_;
    Bytes patternBytes_;
};

}  // namespace engine_testing
