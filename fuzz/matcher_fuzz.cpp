// The matcher against the rule it implements, on any bytes: the signature that begins at the
// smallest offset, ties to the lowest index. Every candidate filter this processor runs is
// tried on the whole buffer, and the stream matcher on blocks of a size the input picks, so
// that signatures cut by a block's end are tried too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/matcher.h"
#include "engine/scan_file.h"
#include "engine/signatures.h"

namespace {

// The rule itself, offset by offset and signature by signature.
engine::SignatureMatch Reference(std::span<const std::uint8_t> bytes) {
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        for (int i = 0; i < kVirusCount; ++i) {
            const VirusSignature& sig = g_signatures[i];
            if (bytes.size() - offset >= sig.cbPattern &&
                std::memcmp(bytes.data() + offset, sig.abPattern, sig.cbPattern) == 0) {
                return {i, offset};
            }
        }
    }
    return {SCAN_CLEAN, 0};
}

void Expect(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const engine::SignatureMatch expected = Reference(bytes);
    for (const engine::CandidateFilter& filter : engine::AvailableFilters()) {
        Expect(engine::MatchBytes(bytes, filter) == expected.result);
    }
    // The first byte picks the block size (1 to 256) and is scanned with the rest.
    const std::size_t blockSize = size == 0 ? 1 : std::size_t{data[0]} + 1;
    std::size_t at = 0;
    const engine::SignatureMatch streamed = engine::LocateInStream(
        [&](std::uint8_t* dest, std::size_t wanted) {
            const std::size_t got = std::min(wanted, size - at);
            if (got > 0) {
                std::memcpy(dest, data + at, got);
                at += got;
            }
            return static_cast<std::ptrdiff_t>(got);
        },
        blockSize);
    Expect(streamed.result == expected.result);
    Expect(expected.result == SCAN_CLEAN || streamed.offset == expected.offset);
    return 0;
}
