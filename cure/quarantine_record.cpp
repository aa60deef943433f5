/*
 * Turns a quarantine record into text and back. The text is a fixed first line followed by one
 * "name value" line per field, each ended by a newline. Reading is strict: it collects the lines
 * by name, then converts them, and a single bad value rejects the whole record.
 */
#include "cure/quarantine_record.h"

#include <charconv>
#include <map>

namespace {

// Compared exactly when reading, so changing it makes existing records unreadable.
constexpr std::string_view kFirstLine = "talmoro quarantine record 1";

std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xE9 would give a negative
        // index. Here it becomes "e9".
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // The end is checked too, since from_chars stops quietly at a bad digit: "4g" would
        // otherwise pass as 4.
        if (error != std::errc() || end != hex.data() + i + 2) {
            return std::nullopt;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// Accepts a number only if it fills the whole text and fits the type, so "12x", an empty value and
// an overflowing one all fail.
template <typename Number>
bool ReadNumber(std::string_view text, Number& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::string FormatRecord(const QuarantineRecord& record) {
    char mode[16];
    // The mode is written in octal and must be read in base 8: 493 becomes "755".
    const auto end = std::to_chars(mode, mode + sizeof mode, record.mode, 8).ptr;
    return std::string(kFirstLine) + "\npath " + ToHex(record.path) + "\ntime " +
           std::to_string(record.time) + "\nvirus " + ToHex(record.virus) + "\ndevice " +
           std::to_string(record.file.dev) + "\ninode " + std::to_string(record.file.ino) +
           "\nsize " + std::to_string(record.size) + "\nmodified " +
           std::to_string(record.modified) + "\nmode " + std::string(mode, end) + "\n";
}

std::optional<QuarantineRecord> ParseRecord(std::string_view text) {
    // Names and values are views into the caller's text, so nothing is copied until the fields are
    // converted.
    std::map<std::string_view, std::string_view, std::less<>> fields;
    bool first = true;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            return std::nullopt;  // a record cut short ends without its last newline
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (first) {
            if (line != kFirstLine) {
                return std::nullopt;
            }
            first = false;
            continue;
        }
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        // Splits at the first space. A repeated name keeps its last value, and unknown names are
        // ignored.
        fields[line.substr(0, space)] = line.substr(space + 1);
    }
    QuarantineRecord record;
    // A missing field reads as an empty value, which fails for the path and for every number, so
    // empty text is rejected here as well. An empty virus name is accepted.
    const auto path = FromHex(fields["path"]);
    const auto virus = FromHex(fields["virus"]);
    if (!path || path->empty() || !virus || !ReadNumber(fields["time"], record.time) ||
        !ReadNumber(fields["device"], record.file.dev) ||
        !ReadNumber(fields["inode"], record.file.ino) || !ReadNumber(fields["size"], record.size) ||
        !ReadNumber(fields["modified"], record.modified) ||
        !ReadNumber(fields["mode"], record.mode, 8)) {
        return std::nullopt;
    }
    record.path = *path;
    record.virus = *virus;
    return record;
}
