/*
 * Gives tests a folder of their own, with helpers to fill it, read files back and list names in
 * the system's order. The folder lives exactly as long as its TempDir object, so paths returned by
 * Write must not be used after that.
 */
#include "tests/support/temp_dir.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so the string must be writable and path_ is
    // set only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "talmoro-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& relative,
                                     const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened is caught here too, as its stream has already failed.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file;
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
    return Write(relative, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        throw std::runtime_error("cannot list " + folder.string());
    }
    while (const dirent* entry = readdir(dir)) {
        // Copied at once, because the next readdir may overwrite the entry.
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

std::vector<std::string> InListingOrder(const std::filesystem::path& folder,
                                        const std::vector<std::string>& names) {
    std::vector<std::string> ordered;
    // Walking the listing sets the order: a folder listed as c, a, b with names {a, b, x} gives a,
    // b. Names not in the folder drop out.
    for (const std::string& name : Listing(folder)) {
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            ordered.push_back(name);
        }
    }
    return ordered;
}

}  // namespace testing_support
