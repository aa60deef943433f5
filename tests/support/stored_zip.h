#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// One member of a ZIP archive.
struct ZipMember {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// A ZIP archive whose members are stored as they are (no compression), with its central
// directory, ready to be appended to `prefix`: a self-extracting installer is a program with
// its archive behind it, and the offsets of the directory count from the start of the whole.
std::vector<std::uint8_t> WithStoredZip(std::vector<std::uint8_t> prefix,
                                        const std::vector<ZipMember>& members);

}  // namespace testing_support
