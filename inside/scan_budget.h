#pragma once

#include <cstddef>
#include <cstdint>

#include "inside/archive_scan.h"
#include "inside/member_report.h"

namespace inside {

// What the reading of one file the walk meets may still cost, shared by every archive and disk
// image opened within it, so that the limits and Stop hold across kinds of container alike.
class ScanBudget {
  public:
    ScanBudget(const ArchiveOptions& options, MemberReport& report)
        : options_(options), report_(report) {}

    const ArchiveOptions& Options() const { return options_; }

    // Whether the reading goes on: not stopped, and no limit reached.
    bool Running();
    // Counts `bytes` read out of containers against the byte limit; whether the reading goes on.
    bool Account(std::size_t bytes);
    // Whether the reading is to end; the first to see a limit reached reports it at `where`.
    bool Halted(const MemberPath& where);
    void Report(const MemberPath& path, const ScanResult& result) {
        report_.OnMember(path, result);
    }
    // How far the reading has come through the file the walk met (MemberReport::OnProgress).
    void Progress(std::uint64_t read, std::uint64_t size) { report_.OnProgress(read, size); }

    // Containers being read, one within the other: the file's own is the first.
    std::size_t Depth() const { return depth_; }
    // Whether a container found now would lie deeper than the limit allows.
    bool TooDeep() const { return depth_ > options_.limits.maxDepth; }

    // Counts one container as being read for as long as it lives.
    class Level {
      public:
        explicit Level(ScanBudget& budget) : budget_(budget) { ++budget_.depth_; }
        ~Level() { --budget_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

      private:
        ScanBudget& budget_;
    };

  private:
    enum class Halt { None, Stopped, LimitReached };

    const ArchiveOptions& options_;
    MemberReport& report_;
    std::uint64_t expanded_ = 0;
    std::size_t depth_ = 0;
    Halt halt_ = Halt::None;
    bool limitReported_ = false;
};

}  // namespace inside
