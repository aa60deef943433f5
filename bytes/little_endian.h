/*
 * Builds and splits integers byte by byte, so neither the host's byte order nor the alignment of
 * `at` matters. Offsets go unchecked: the caller keeps the whole field inside the span.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian fields of DOS and PE headers, read from and written into byte buffers.

inline std::uint16_t GetLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t GetLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The low half comes first: bytes 78 56 34 12 give 0x5678 and 0x1234, joined as 0x12345678.
    return static_cast<std::uint32_t>(GetLe16(bytes, at)) |
           static_cast<std::uint32_t>(GetLe16(bytes, at + 2)) << 16;
}

inline void PutLe16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutLe32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    PutLe16(bytes, at, static_cast<std::uint16_t>(value));
    PutLe16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}
