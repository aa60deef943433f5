#include "cli/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr std::string_view kReturnAndErase = "\r\x1b[K";

// Writes all of `text`; 0 or the errno of the failure.
int WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::size_t TerminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The end of `line` that fits in `columns` (one column per UTF-8 character), with "…" in
// front when something was cut: the end of a path says the most about where the scan is.
std::string FitFromTheEnd(std::string_view line, std::size_t columns) {
    std::size_t characters = 0;
    for (char c : line) {
        if (!IsUtf8Continuation(c)) {
            ++characters;
        }
    }
    if (characters <= columns) {
        return std::string(line);
    }
    std::size_t drop = characters - columns + 1;  // one column for the ellipsis
    std::size_t start = 0;
    while (start < line.size() && (drop > 0 || IsUtf8Continuation(line[start]))) {
        if (!IsUtf8Continuation(line[start])) {
            --drop;
        }
        ++start;
    }
    return "…" + std::string(line.substr(start));
}

}  // namespace

Console::Console(bool showProgress)
    : showProgress_(showProgress), stdoutIsTerminal_(isatty(STDOUT_FILENO) == 1) {
    buffer_.reserve(kBufferSize);
}

void Console::Write(std::string_view text) {
    if (buffer_.size() + text.size() > kBufferSize) {
        FlushOutput();
    }
    buffer_.append(text);
}

bool Console::ProgressDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextProgress_) {
        return false;
    }
    nextProgress_ = now + kProgressInterval;
    return true;
}

void Console::ShowProgress(std::string_view line) {
    // Results waiting for a terminal are shown at each redraw rather than when the buffer is
    // full, so they keep pace with the progress line.
    if (stdoutIsTerminal_) {
        FlushOutput();
    }
    std::string text(kReturnAndErase);
    const std::size_t start = text.size();
    text += FitFromTheEnd(line, TerminalColumns() - 1);
    // A name may hold any byte: control characters in it must not move the cursor or drive
    // the terminal.
    for (std::size_t i = start; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            text[i] = '?';
        }
    }
    WriteAll(STDERR_FILENO, text);
    progressShown_ = true;
}

void Console::WriteError(std::string_view message) {
    ClearProgress();
    std::string line = "talmoro-scan: ";
    line.append(message).append("\n");
    WriteAll(STDERR_FILENO, line);
}

bool Console::Finish() {
    FlushOutput();
    ClearProgress();
    errno = writeError_;
    return writeError_ == 0;
}

void Console::FlushOutput() {
    if (progressShown_ && stdoutIsTerminal_) {
        ClearProgress();
    }
    if (writeError_ == 0) {
        writeError_ = WriteAll(STDOUT_FILENO, buffer_);
    }
    buffer_.clear();
}

void Console::ClearProgress() {
    if (progressShown_) {
        WriteAll(STDERR_FILENO, kReturnAndErase);
        progressShown_ = false;
    }
}
