#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Infected DOS programs, built from scratch as bytes for tests and the demo tree. Each holds its
// virus's signature where the cure's own data fields are not. None of them is a working program.
namespace samples {

inline constexpr std::size_t kComBodySize = 733;
inline constexpr std::size_t kComSavedAt = 306;  // in the body: the host's first three bytes
inline constexpr std::size_t kMzBodySize = 815;
inline constexpr std::size_t kMzSavedAt = 86;  // in the body: IP, CS, SP, SS

// A clean program of `size` bytes.
std::vector<std::uint8_t> CleanProgram(std::size_t size = 600);

// `host` infected by virus 0: its first three bytes (as many as it has) turned into a jump to
// the appended 733-byte body, which keeps `saved` at its offset 306.
std::vector<std::uint8_t> InfectedCom(const std::vector<std::uint8_t>& host,
                                      std::array<std::uint8_t, 3> saved);
// The same, keeping the host's own first three bytes (it must have three).
std::vector<std::uint8_t> InfectedCom(const std::vector<std::uint8_t>& host);

// A program of `size` bytes overwritten at its start by virus 1 or 2.
std::vector<std::uint8_t> OverwrittenProgram(int virusIndex, std::size_t size = 600);

// Virus 3's pair: the infected program, and the OVL file that keeps `program` with its first 10
// bytes (as many as it has) complemented.
struct CompanionPair {
    std::vector<std::uint8_t> infected;
    std::vector<std::uint8_t> ovl;
};
CompanionPair CompanionInfected(const std::vector<std::uint8_t>& program);

// The entry values of an MZ header.
struct MzEntry {
    std::uint16_t ip = 0;
    std::uint16_t cs = 0;
    std::uint16_t sp = 0;
    std::uint16_t ss = 0;
};

// A clean MZ program of `size` bytes (at least 32): a two-paragraph header with the page counts
// of its size and `entry`, then text.
std::vector<std::uint8_t> MzProgram(std::size_t size, MzEntry entry);

// `program` infected by virus 4: the 815-byte body appended, keeping `saved` at its offset 86;
// where the program has an MZ header, it is made to start the body and to count its size.
std::vector<std::uint8_t> InfectedMz(const std::vector<std::uint8_t>& program, MzEntry saved);

}  // namespace samples
