#pragma once

#include <cstddef>
#include <functional>
#include <string>

// A list of paths, each ended by a separator (the last one may lack it; empty entries are
// skipped), read as it arrives: the paths a pipe brings are handed out while its writer still
// writes, and memory stays bounded however long the list is.
class PathList {
  public:
    // The longest entry taken: far beyond any path the system looks up, so that a path too long
    // to open still gets its row, but no list without separators is held whole.
    static constexpr std::size_t kMaxEntry = 64 * 1024;

    explicit PathList(char separator) : separator_(separator) {}
    PathList(const PathList&) = delete;
    PathList& operator=(const PathList&) = delete;
    ~PathList();

    // Opens the list `file` ("-" for standard input). False with a message naming the file when
    // it cannot be opened.
    bool Open(const std::string& file, std::string& error);

    enum class Got {
        Path,    // the next path is in `path`
        End,     // the list has ended, or the wait for it was cut short
        Failed,  // the rest cannot be read: Error() says why
    };
    // The next path of the list. When none has fully arrived yet, calls `beforeWait` and waits
    // for more, or for `wakeFd` to turn readable, which ends the wait. A list read as lines that
    // holds a NUL (a NUL-separated list without -0, whose entries would be cut short) fails, as
    // does an entry longer than kMaxEntry.
    Got Next(std::string& path, int wakeFd, const std::function<void()>& beforeWait);
    const std::string& Error() const { return error_; }

  private:
    enum class Read { More, Woken, Failed };
    Read ReadMore(int wakeFd, const std::function<void()>& beforeWait);
    void SetError(const std::string& cause);

    const char separator_;
    std::string file_;
    int fd_ = -1;
    // Bytes read and not yet handed out from `start_` on: at most one entry and one read.
    std::string pending_;
    std::size_t start_ = 0;
    bool ended_ = false;
    std::string error_;
};
