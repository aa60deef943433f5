#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The raw material of the sample programs: harmless bytes, and the signatures placed in them.
namespace samples {

// `size` bytes of plain text, which holds none of the six signatures.
std::vector<std::uint8_t> Filler(std::size_t size);

// Copies the signature of `virusIndex` (0..5) into `bytes` at `at`.
void PlaceSignature(std::vector<std::uint8_t>& bytes, std::size_t at, int virusIndex);

}  // namespace samples
