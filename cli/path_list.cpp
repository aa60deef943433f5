/*
 * Next cuts entries out of pending_ and calls ReadMore only when no separator is left there.
 * ReadMore adds one chunk or sets ended_, and Next then looks again. A wake through wakeFd comes
 * back as End, just like the real end of the list, so the caller must check for a stop itself.
 */
#include "cli/path_list.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool FromStdin(const std::string& file) {
    return file == "-";
}

}  // namespace

PathList::~PathList() {
    // Standard input was not opened here, so it is left open.
    if (fd_ >= 0 && !FromStdin(file_)) {
        close(fd_);
    }
}

bool PathList::Open(const std::string& file, std::string& error) {
    // Set before the open, because SetError names the list from it.
    file_ = file;
    fd_ = FromStdin(file) ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        SetError(std::strerror(errno));
        error = error_;
        return false;
    }
    return true;
}

void PathList::SetError(const std::string& cause) {
    error_ = "cannot read the list " +
             (FromStdin(file_) ? std::string("on standard input") : file_) + ": " + cause;
}

PathList::Got PathList::Next(std::string& path, int wakeFd,
                             const std::function<void()>& beforeWait) {
    for (;;) {
        const std::size_t end = pending_.find(separator_, start_);
        if (end != std::string::npos) {
            const std::size_t begin = start_;
            start_ = end + 1;
            // Two separators in a row give an empty range, which is skipped.
            if (end > begin) {
                path.assign(pending_, begin, end - begin);
                return Got::Path;
            }
            continue;
        }
        // Erased once per refill and not per entry, so a chunk of many short paths is not shifted
        // for each of them.
        pending_.erase(0, start_);
        start_ = 0;
        // Tested before each read, on the unfinished entry alone, so pending_ holds at most 64 KiB
        // plus one read of 64 KiB.
        if (pending_.size() > kMaxEntry) {
            SetError("an entry is longer than " + std::to_string(kMaxEntry) + " bytes");
            return Got::Failed;
        }
        if (ended_) {
            if (pending_.empty()) {
                return Got::End;
            }
            // The last entry lacked its separator. Emptying pending_ makes the next call return
            // End.
            path.swap(pending_);
            pending_.clear();
            return Got::Path;
        }
        switch (ReadMore(wakeFd, beforeWait)) {
            case Read::More:
                break;
            case Read::Woken:
                return Got::End;
            case Read::Failed:
                return Got::Failed;
        }
    }
}

// Waits with poll, which a signal always interrupts (read would be restarted), and lets the
// caller write out what it has before the wait: whoever feeds the list may wait for that.
PathList::Read PathList::ReadMore(int wakeFd, const std::function<void()>& beforeWait) {
    pollfd watched[] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // The first poll only probes with timeout 0. If nothing is ready, beforeWait runs once and the
    // timeout becomes -1, which waits without limit. An interrupted poll just goes round again.
    for (int timeout = 0;;) {
        const int ready = poll(watched, wakeFd >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) {
            SetError(std::strerror(errno));
            return Read::Failed;
        }
        // Tested before the list's descriptor, so a stop wins even when more data is ready.
        if (ready > 0 && watched[1].revents != 0) {
            return Read::Woken;
        }
        // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and read then
        // finds the end.
        if (ready > 0 && watched[0].revents != 0) {
            break;
        }
        if (ready == 0 && timeout == 0) {
            beforeWait();
            timeout = -1;
        }
    }
    char buffer[65536];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) {
            return Read::More;
        }
        SetError(std::strerror(errno));
        return Read::Failed;
    }
    if (got == 0) {
        ended_ = true;
        return Read::More;
    }
    const std::string_view chunk(buffer, static_cast<std::size_t>(got));
    if (separator_ != '\0' && chunk.find('\0') != std::string_view::npos) {
        error_ = "the list " + file_ + " holds NUL bytes (read NUL-separated lists with -0)";
        return Read::Failed;
    }
    pending_.append(chunk);
    return Read::More;
}
