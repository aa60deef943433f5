#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    // The folder's path as the walk's byte string.
    std::string str() const { return path_.string(); }

    // Writes `bytes` to `relative` (creating the folders above it) and returns its full path.
    std::filesystem::path Write(const std::string& relative,
                                const std::vector<std::uint8_t>& bytes) const;
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);

// The names in a folder in the order the system enumerates them (not sorted: most file systems
// hash the names), without "." and "..".
std::vector<std::string> Listing(const std::filesystem::path& folder);
// The entries of `names`, in the folder's own enumeration order.
std::vector<std::string> InListingOrder(const std::filesystem::path& folder,
                                        const std::vector<std::string>& names);

}  // namespace testing_support
