#include "cli/path_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ReadPathList(const std::string& file, char separator, std::vector<std::string>& paths,
                  std::string& error) {
    const bool fromStdin = file == "-";
    const int fd = fromStdin ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    int cause = fd < 0 ? errno : 0;
    char buffer[65536];
    while (cause == 0) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            cause = errno;
        }
    }
    if (fd >= 0 && !fromStdin) {
        close(fd);
    }
    if (cause != 0) {
        error = "cannot read the list " + (fromStdin ? std::string("on standard input") : file) +
                ": " + std::strerror(cause);
        return false;
    }
    if (separator != '\0' && text.find('\0') != std::string::npos) {
        // No path holds a NUL: this is a NUL-separated list read as lines, whose entries
        // would be cut short at their first NUL.
        error = "the list " + file + " holds NUL bytes (read NUL-separated lists with -0)";
        return false;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            paths.emplace_back(text, start, end - start);
        }
        start = end + 1;
    }
    return true;
}
