/*
 * Supplies the sample builders with repeated text and copies the engine's own signatures into
 * their buffers, throwing std::invalid_argument instead of reading or writing out of range.
 */
#include "samples/sample_bytes.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "engine/signatures.h"

namespace samples {

std::vector<std::uint8_t> Filler(std::size_t size) {
    constexpr std::string_view kText = "Talmoro harmless sample, not a program. ";
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(kText[i % kText.size()]);
    }
    return bytes;
}

void PlaceSignature(std::vector<std::uint8_t>& bytes, std::size_t at, int virusIndex) {
    if (virusIndex < 0 || virusIndex >= kVirusCount) {
        throw std::invalid_argument("no such virus index");
    }
    const VirusSignature& signature = g_signatures[virusIndex];
    // A signature that ends exactly at the buffer's end still fits. The check precedes the copy,
    // so a throw leaves `bytes` unchanged.
    if (at + signature.cbPattern > bytes.size()) {
        throw std::invalid_argument("signature does not fit");
    }
    std::copy_n(signature.abPattern, signature.cbPattern, bytes.data() + at);
}

}  // namespace samples
