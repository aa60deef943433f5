#include "cli/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/terminal_text.h"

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

void Console::ShowProgress(std::string_view counter, std::string_view folder) {
    // Results waiting for a terminal are shown at each redraw rather than when the buffer is
    // full, so they keep pace with the progress line.
    if (stdoutIsTerminal_) {
        FlushOutput();
    }
    // The last column stays free: a row filled to its end wraps on some terminals.
    const std::size_t columns = TerminalColumns() - 1;
    std::string text(kReturnAndErase);
    text += counter;
    const std::size_t counterWidth = counter.size();  // digits and "/" only
    if (counterWidth + 2 < columns) {
        text += "  ";
        text += FitFromTheEnd(folder, columns - counterWidth - 2);
    }
    WriteAll(STDERR_FILENO, text);
    progressShown_ = true;
}

void Console::WriteError(std::string_view message) {
    ClearProgress();
    WriteErrorLine(message);
}

bool Console::Flush() {
    FlushOutput();
    return writeError_ == 0;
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

void WriteErrorLine(std::string_view message) {
    std::string line = "talmoro-scan: ";
    if (isatty(STDERR_FILENO) == 1) {
        line += EscapeForTerminal(message);
    } else {
        line += message;
    }
    line += '\n';
    WriteAll(STDERR_FILENO, line);
}
