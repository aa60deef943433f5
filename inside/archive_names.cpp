/*
 * Sorts names into programs, archives and disk images by comparing their endings with fixed
 * suffixes, and derives the name for a compressed file's single member, all from the text alone
 * and without shared state.
 */
#include "inside/archive_names.h"

#include <algorithm>
#include <array>

#include "platform/path_suffix.h"

namespace inside {

namespace {

// The stated size must match the list: a larger one would leave empty suffixes at its end.
constexpr std::array<std::string_view, 16> kArchiveSuffixes = {
    ".zip",  ".7z",  ".rar", ".lzh", ".lha", ".cab", ".tar",  ".tgz",
    ".tbz2", ".txz", ".gz",  ".bz2", ".xz",  ".zst", ".cpio", ".iso",
};

constexpr std::array<std::string_view, 8> kImageSuffixes = {
    ".img", ".ima", ".vfd", ".dsk", ".flp", ".hdd", ".vhd", ".vmdk",
};

template <std::size_t N>
bool EndsInOneOf(std::string_view name, const std::array<std::string_view, N>& suffixes) {
    return std::any_of(suffixes.begin(), suffixes.end(), [name](std::string_view suffix) {
        return platform::EndsWithAsciiCaseless(name, suffix);
    });
}

}  // namespace

bool IsProgramName(std::string_view name) {
    return platform::EndsWithAsciiCaseless(name, ".exe") ||
           platform::EndsWithAsciiCaseless(name, ".com");
}

bool IsArchiveName(std::string_view name) {
    return EndsInOneOf(name, kArchiveSuffixes);
}

bool IsImageName(std::string_view name) {
    return EndsInOneOf(name, kImageSuffixes);
}

bool IsContainerName(std::string_view name) {
    return IsArchiveName(name) || IsImageName(name);
}

std::string CompressedMemberName(std::string_view archiveName) {
    // The folders go first, so that a dot in one is not taken for the extension: "v1.2/GAME" gives
    // "GAME", not "v1".
    if (const std::size_t slash = archiveName.rfind('/'); slash != std::string_view::npos) {
        archiveName.remove_prefix(slash + 1);
    }
    // Only the last extension goes, "B.tar.gz" giving "B.tar"; a leading dot stays, so ".gz" does
    // not become empty.
    if (const std::size_t dot = archiveName.rfind('.'); dot != std::string_view::npos && dot > 0) {
        archiveName.remove_suffix(archiveName.size() - dot);
    }
    return std::string(archiveName);
}

}  // namespace inside
