// Throughput of the signature matcher on a hot in-memory buffer of program-like bytes, for the
// filter the scanner picks and for each filter this processor can run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/candidate_filter.h"
#include "engine/matcher.h"
#include "engine/scan_file.h"
#include "engine/signatures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes shaped like x86 code and its data: common opcodes (among them the first bytes of all
// six signatures), small immediates, runs of zeros, ASCII strings, and now and then the first
// few bytes of a signature, so that a filter on first bytes alone would drown in candidates.
Bytes ProgramLikeBytes(std::size_t size) {
    static constexpr std::uint8_t kOpcodes[] = {
        0x8B, 0x89, 0xE8, 0x83, 0x01, 0x33, 0x6A, 0x07, 0xB4, 0x2C, 0x50, 0x55, 0x5D, 0xC3,
        0x0F, 0xFF, 0x74, 0x75, 0xEB, 0x85, 0x8D, 0xB8, 0x68, 0x03, 0x2B, 0x3B, 0xCD, 0x21,
        0x8A, 0x88, 0xC7, 0x81, 0x56, 0x57, 0x5E, 0x5F, 0x90, 0xCC, 0x26, 0x2E, 0x40, 0x48};
    static constexpr char kWords[] = "Copyright Program error file not found Leo Based Virus ";
    std::mt19937 random(12345);
    auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    Bytes bytes;
    bytes.reserve(size + 64);
    while (bytes.size() < size) {
        const std::size_t kind = below(100);
        if (kind < 55) {
            bytes.push_back(kOpcodes[below(sizeof kOpcodes)]);
            for (std::size_t n = below(4); n > 0; --n) {
                bytes.push_back(static_cast<std::uint8_t>(below(3) == 0 ? below(256) : below(16)));
            }
        } else if (kind < 70) {
            bytes.insert(bytes.end(), 1 + below(16), 0x00);
        } else if (kind < 82) {
            const std::size_t from = below(sizeof kWords - 21);
            bytes.insert(bytes.end(), kWords + from, kWords + from + 4 + below(16));
        } else if (kind < 88) {
            const VirusSignature& sig = g_signatures[below(kVirusCount)];
            bytes.insert(bytes.end(), sig.abPattern, sig.abPattern + 2 + below(6));
        } else {
            bytes.push_back(static_cast<std::uint8_t>(below(256)));
        }
    }
    bytes.resize(size);
    return bytes;
}

const Bytes& Content(std::size_t size) {
    static std::map<std::size_t, Bytes> contents;
    auto [it, added] = contents.try_emplace(size);
    if (added) {
        it->second = ProgramLikeBytes(size);
    }
    return it->second;
}

void MatchBytes(benchmark::State& state, const engine::CandidateFilter& filter) {
    const Bytes& bytes = Content(static_cast<std::size_t>(state.range(0)));
    if (engine::MatchBytes(bytes, filter) != SCAN_CLEAN) {
        state.SkipWithError("the content holds a signature");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::MatchBytes(bytes, filter));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The whole reading loop, fed by copies from memory as a read from the page cache would be.
void MatchStream(benchmark::State& state) {
    const Bytes& bytes = Content(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t pos = 0;
        auto read = [&bytes, &pos](std::uint8_t* dest, std::size_t size) {
            const std::size_t n = std::min(size, bytes.size() - pos);
            std::memcpy(dest, bytes.data() + pos, n);
            pos += n;
            return static_cast<std::ptrdiff_t>(n);
        };
        benchmark::DoNotOptimize(engine::MatchStream(read));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// One block, as the scanner sees it right after a read (in cache), and a buffer far larger
// than the caches.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(static_cast<std::int64_t>(engine::kScanBlockSize))->Arg(std::int64_t{64} << 20);
}

}  // namespace

int main(int argc, char** argv) {
    const engine::CandidateFilter& fastest = engine::FastestFilter();
    benchmark::RegisterBenchmark((std::string("MatchBytes/dispatched:") + fastest.name).c_str(),
                                 MatchBytes, fastest)
        ->Apply(Sizes);
    for (const engine::CandidateFilter& filter : engine::AvailableFilters()) {
        benchmark::RegisterBenchmark((std::string("MatchBytes/") + filter.name).c_str(), MatchBytes,
                                     filter)
            ->Apply(Sizes);
    }
    benchmark::RegisterBenchmark("MatchStream/dispatched", MatchStream)->Apply(Sizes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
