#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/scan_file.h"
#include "platform/file_ops.h"
#include "scan/scan_run.h"

// The files of one scanning pass, in walk order: the walking thread queues them here, helper
// threads (and the walking thread whenever the queue is full) open them and match them, or read
// them as archives, and the walking thread reports their rows in the order they were queued. So
// every call of the report, its counters and its progress come from one thread in walk order, as
// without helpers, however far ahead the helpers are. A file is opened, read and closed by one
// thread: handing an open file from one processor to another costs more than its open.
//
// After a stop no file is opened or reported any more, so the rows reported are always a prefix
// of the walk's; files still queued are closed unread.
class ScanPipeline {
  public:
    // The most files in flight (queued, not yet reported) at once, whatever the number of
    // helpers: it bounds the memory and the descriptors a pass holds (a queued file holds its
    // folder's, or its own). A tight limit on open files lowers it, so that the folders of the
    // walk keep theirs.
    static constexpr std::size_t kMaxFilesInFlight = 128;
    // A sleeping helper is woken once this many files wait for one (or half the files in flight
    // under a tight limit): waking a thread costs about as much as matching a small file, so a
    // helper woken for every few files is slower than none.
    static constexpr std::size_t kWakeBatch = 64;
    // A helper claims up to this many files at once, to take the queue's lock less often.
    static constexpr std::size_t kClaimBatch = 8;
    // Archives larger than this are read in place rather than queued.
    static constexpr std::int64_t kQueuedArchiveSize = std::int64_t{64} << 20;

    // What the walk lends the walking thread for a file that a helper could not open for want
    // of a descriptor.
    struct WalkHandles {
        // The walk's own handle of the folder with this identity while it holds it open, or -1:
        // it stands in for the handle kept for helpers, which is then given back.
        std::function<int(const platform::FileId&)> handleOf;
        // Closes a folder of the walk's: false when it has none left to close.
        std::function<bool()> free;
    };

    // Helper threads for the scan's thread count (ScanRun::scanThreads), fewer under a tight
    // limit on open files: none with one, which matches and reports each file before the walk
    // goes on.
    explicit ScanPipeline(ScanRun& scan, WalkHandles walk = {});
    ScanPipeline(const ScanPipeline&) = delete;
    ScanPipeline& operator=(const ScanPipeline&) = delete;
    // Files not reported by then are closed unread.
    ~ScanPipeline();

    // Whether helper threads open the files: only then does AddSeen() take them.
    bool OpensInHelpers() const { return !helpers_.empty(); }
    // Queues the regular file `path` that the walk saw as the entry `name` of `folder`, for a
    // helper to open (OpensInHelpers()) as the walk would have; `archive` when it is read as an
    // archive. Reports the rows that are ready, and returns once the queue has room again.
    void AddSeen(std::string path, std::shared_ptr<const platform::UniqueFd> folder,
                 std::string name, const SeenFile& seen, const FileOrigin& origin, bool archive);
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
        bool archive = false;
        std::string name;  // the entry in its folder: an archive's, or one not yet opened
        // Where a file not yet opened is to be opened; null once it has been.
        std::shared_ptr<const platform::UniqueFd> folder;
        SeenFile seen;
        ScanResult result;            // a program's
        std::vector<Member> members;  // an archive's, in archive order
        // Matched, or left to the walking thread as it reports it (`file` still open, or still
        // to be opened).
        bool done = false;
    };

    void Queue(Item item);
    void Serve(const std::stop_token& stop);
    // The first queued item that nobody matches yet; mutex_ held.
    Item* ClaimNext();
    // Up to a batch of them, fewer after an archive; how many. mutex_ held.
    std::size_t ClaimBatch(std::array<Item*, kClaimBatch>& claimed);
    // Opens and matches the item on any thread; `helper`, the chunk helper, only on the walking
    // thread.
    void Match(Item& item, engine::ScanHelper* helper);
    // Opens the file the walk left to a helper; false when a helper (not `onWalker`) ran out of
    // descriptors, and leaves it to the walking thread.
    bool Open(Item& item, bool onWalker);
    // Keeps helpers from claiming files and waits until none is matching one: a helper holds
    // descriptors only while it matches. False without helpers.
    bool HoldHelpers();
    void ReleaseHelpers();
    // Whether the open item is read by the walking thread as it reports it: a large archive,
    // whose rows are then reported as they are found, and, opened by a helper, a large file,
    // which the walking thread matches in parts with the chunk helper.
    static bool LeftToReport(const Item& item, bool onWalker);
    // One step towards reporting the oldest item: matches one on this thread, or waits.
    void Advance();
    // Reports the items that are ready, oldest first; how many are left in flight.
    std::size_t ReportReady();
    void Report(Item& item);

    ScanRun& scan_;
    WalkHandles walk_;
    std::size_t window_ = 1;
    std::size_t wakeBatch_ = 1;
    std::mutex mutex_;
    std::condition_variable_any queued_;
    std::condition_variable matched_;
    std::deque<Item> items_;      // in walk order; references stay valid while items are added
    std::vector<Item> ready_;     // taken from items_ to be reported; the walking thread's
    std::uint64_t firstSeq_ = 0;  // the walk position of items_.front()
    std::uint64_t nextToClaim_ = 0;
    std::size_t idleHelpers_ = 0;
    std::size_t matchingHelpers_ = 0;
    // Set while the walking thread opens a file with the descriptors the helpers gave back.
    bool helpersHeld_ = false;
    // Last, so that they are joined before the members they use go.
    std::vector<std::jthread> helpers_;
};
