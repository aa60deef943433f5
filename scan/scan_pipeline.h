#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/scan_file.h"
#include "scan/scan_run.h"

// The files of one scanning pass, in walk order: the walking thread opens them and queues them
// here, helper threads (and the walking thread whenever the queue is full) match them, or read
// them as archives, and the walking thread reports their rows in the order they were queued. So
// every call of the report, its counters and its progress come from one thread in walk order, as
// without helpers, however far ahead the helpers are.
//
// After a stop no file is reported any more, so the rows reported are always a prefix of the
// walk's; files still queued are closed unread.
class ScanPipeline {
  public:
    // The most files in flight (opened, not yet reported) at once, whatever the number of
    // helpers: it bounds the memory and the descriptors a pass holds. A tight limit on open files
    // lowers it, so that the folders of the walk keep theirs.
    static constexpr std::size_t kMaxFilesInFlight = 128;
    // A sleeping helper is woken once this many files wait for one (or half the files in flight
    // under a tight limit): waking a thread costs about as much as matching a small file, so a
    // helper woken for every few files is slower than none.
    static constexpr std::size_t kWakeBatch = 64;
    // Archives larger than this are read in place rather than queued.
    static constexpr std::int64_t kQueuedArchiveSize = std::int64_t{64} << 20;

    // Helper threads for the scan's thread count (ScanRun::scanThreads): none with one, which
    // matches and reports each file before the walk goes on.
    explicit ScanPipeline(ScanRun& scan);
    ScanPipeline(const ScanPipeline&) = delete;
    ScanPipeline& operator=(const ScanPipeline&) = delete;
    // Files not reported by then are closed unread.
    ~ScanPipeline();

    // Queues the candidate `path` that the walk opened (`file.fd` -1: could not open, and why),
    // found the way `origin` says; reports the rows that are ready, and returns once the queue
    // has room again.
    void Add(std::string path, const OpenedForScan& file, const FileOrigin& origin);
    // The same for an archive file, `name` its entry in its folder. An archive large enough to
    // take long is read by the walking thread once everything before it is reported, so that its
    // rows are reported as they are found; so is every archive without helpers.
    void AddArchive(std::string path, std::string name, const OpenedForScan& file,
                    const FileOrigin& origin);
    // Whether files are in flight.
    bool Busy();
    // Reports every file in flight. Before the walk reports a row itself, so that it comes at its
    // place.
    void Finish();

  private:
    struct Member {
        inside::MemberPath path;
        ScanResult result;
    };
    class MemberList;
    struct Item {
        std::string path;
        OpenedForScan file;
        FileOrigin origin;
        std::string archiveName;      // an archive's entry in its folder; empty for a program
        ScanResult result;            // a program's
        std::vector<Member> members;  // an archive's, in archive order
        bool done = false;
    };

    void Queue(std::string path, const OpenedForScan& file, const FileOrigin& origin,
               std::string archiveName);
    void Serve(const std::stop_token& stop);
    // The first queued item that nobody matches yet; mutex_ held.
    Item* ClaimNext();
    void Match(Item& item, engine::ScanHelper* helper);
    // One step towards reporting the oldest item: matches one on this thread, or waits.
    void Advance();
    void ReportReady();
    void Report(Item& item);

    ScanRun& scan_;
    std::size_t window_ = 1;
    std::size_t wakeBatch_ = 1;
    std::mutex mutex_;
    std::condition_variable_any queued_;
    std::condition_variable matched_;
    std::deque<Item> items_;      // in walk order; references stay valid while items are added
    std::uint64_t firstSeq_ = 0;  // the walk position of items_.front()
    std::uint64_t nextToClaim_ = 0;
    std::size_t idleHelpers_ = 0;
    // Last, so that they are joined before the members they use go.
    std::vector<std::jthread> helpers_;
};
