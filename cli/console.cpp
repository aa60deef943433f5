/*
 * Result text gathers in a buffer of up to 256 KiB and leaves through FlushOutput, while the
 * progress line goes straight to stderr. When both share the terminal, FlushOutput takes the
 * progress line away before the results and redraws it from progress_ after them. The first errno
 * of a failed stdout write is kept in writeError_; later text is then dropped, and Flush and
 * Finish report the failure. Destruction writes nothing out, so Finish must come last.
 */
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
        // write may take only a part: if 4 of 10 bytes went out, the loop tries again with the
        // other 6.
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
    // A text longer than the limit is still appended whole, to the buffer just emptied, which then
    // grows past its reserve.
    if (buffer_.size() + text.size() > kBufferSize) {
        FlushOutput();
    }
    buffer_.append(text);
}

void Console::WriteNow(std::string_view text) {
    Write(text);
    FlushOutput();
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
    // The last column stays free: a row filled to its end wraps on some terminals.
    const std::size_t columns = TerminalColumns() - 1;
    progress_.assign(kReturnAndErase);
    progress_ += counter;
    const std::size_t counterWidth = counter.size();  // ASCII only
    // With 80 columns, `columns` is 79, so a counter of 20 leaves 57 for the folder; from 77 on
    // the folder is left out.
    if (counterWidth + 2 < columns) {
        progress_ += "  ";
        progress_ += FitFromTheEnd(folder, columns - counterWidth - 2);
    }
    DrawProgress();
}

void Console::DrawProgress() {
    WriteAll(STDERR_FILENO, progress_);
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
    ClearProgress();
    FlushOutput();
    // Set last, because the writes before it may change errno.
    errno = writeError_;
    return writeError_ == 0;
}

void Console::FlushOutput() {
    if (buffer_.empty()) {
        return;
    }
    // Results for the terminal the progress line is on go above it: it is taken away while
    // they are written and drawn again below them.
    const bool hideProgress = progressShown_ && stdoutIsTerminal_;
    if (hideProgress) {
        ClearProgress();
    }
    if (writeError_ == 0) {
        writeError_ = WriteAll(STDOUT_FILENO, buffer_);
    }
    // Cleared even after a failed write, so that the buffer does not keep growing.
    buffer_.clear();
    if (hideProgress) {
        DrawProgress();
    }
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
