#include "scan/scan_pipeline.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "engine/chunked_match.h"
#include "scan/archive_rows.h"
#include "scan/scan_rows.h"

namespace {

// Each file in flight may hold a descriptor: an eighth of the limit on open files leaves the
// walk's folders and the rest of the process theirs.
std::size_t FilesInFlightRoom() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 ||
        limit.rlim_cur / 8 >= ScanPipeline::kMaxFilesInFlight) {
        return ScanPipeline::kMaxFilesInFlight;
    }
    return static_cast<std::size_t>(limit.rlim_cur / 8);
}

}  // namespace

ScanPipeline::ScanPipeline(ScanRun& scan, WalkHandles walk) : scan_(scan), walk_(std::move(walk)) {
    const std::size_t room = FilesInFlightRoom();
    // Each helper's file is in flight beside the one the walking thread reports: a limit too
    // tight for that allows fewer helpers, down to none. With more files in flight than the
    // limit leaves room for, the walking thread could find every descriptor held by the folders
    // of files queued after the one it has to open.
    const std::size_t helpers = std::min<std::size_t>(scan.Threads() - 1, room > 0 ? room - 1 : 0);
    try {
        for (std::size_t i = 0; i < helpers; ++i) {
            helpers_.emplace_back([this](const std::stop_token& stop) { Serve(stop); });
        }
    } catch (const std::system_error&) {
        // Fewer helpers than processors: the scan is slower, not wrong.
    }
    window_ = helpers_.empty() ? 1 : room;
    wakeBatch_ = std::clamp<std::size_t>(window_ / 2, 1, kWakeBatch);
}

ScanPipeline::~ScanPipeline() {
    helpers_.clear();
    for (const Item& item : items_) {
        if (item.file.fd >= 0) {
            close(item.file.fd);
        }
    }
}

void ScanPipeline::AddSeen(std::string path, std::shared_ptr<const platform::UniqueFd> folder,
                           std::string name, const SeenFile& seen, const FileOrigin& origin,
                           bool archive) {
    Item item;
    item.path = std::move(path);
    item.origin = origin;
    item.archive = archive;
    item.name = std::move(name);
    item.folder = std::move(folder);
    item.seen = seen;
    Queue(std::move(item));
}

void ScanPipeline::Add(std::string path, const OpenedForScan& file, const FileOrigin& origin) {
    Item item;
    item.path = std::move(path);
    item.file = file;
    item.origin = origin;
    Queue(std::move(item));
}

void ScanPipeline::AddArchive(std::string path, std::string name, const OpenedForScan& file,
                              const FileOrigin& origin) {
    if (!helpers_.empty() && file.file.stamp.size <= kQueuedArchiveSize) {
        Item item;
        item.path = std::move(path);
        item.file = file;
        item.origin = origin;
        item.archive = true;
        item.name = std::move(name);
        Queue(std::move(item));
        return;
    }
    Finish();
    if (scan_.scanning.load()) {
        ResultRow archive;
        archive.path = std::move(path);
        archive.origin = origin;
        ScanArchiveAt(scan_, file, std::move(archive));
    } else if (file.fd >= 0) {
        close(file.fd);
    }
}

void ScanPipeline::Queue(Item item) {
    if (item.folder == nullptr) {
        item.origin.stamp = item.file.file.stamp;
    }
    // Alone, this thread matches and reports each file before the walk goes on: no queue.
    if (helpers_.empty()) {
        Match(item, &scan_.helper);
        Report(item);
        return;
    }
    // What could not be opened is known at once. A file large enough to be matched in parts is
    // matched here at once, by this thread and the scan's chunk helper, as it is without
    // helpers: a helper alone would take it in one part.
    if (item.folder == nullptr &&
        (item.file.fd < 0 ||
         (!item.archive &&
          static_cast<std::uint64_t>(item.file.file.stamp.size) > engine::kChunkSize))) {
        Match(item, &scan_.helper);
        item.done = true;
    }
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        wake = idleHelpers_ > 0 &&
               firstSeq_ + items_.size() >= std::max(nextToClaim_, firstSeq_) + wakeBatch_;
    }
    if (wake) {
        queued_.notify_one();
    }
    while (ReportReady() >= window_) {
        Advance();
    }
}

bool ScanPipeline::Busy() {
    std::lock_guard lock(mutex_);
    return !items_.empty();
}

void ScanPipeline::Finish() {
    while (ReportReady() > 0) {
        Advance();
    }
}

void ScanPipeline::Serve(const std::stop_token& stop) {
    std::array<Item*, kClaimBatch> claimed{};
    std::unique_lock lock(mutex_);
    for (;;) {
        std::size_t count = ClaimBatch(claimed);
        if (count == 0) {
            ++idleHelpers_;
            const bool woken =
                queued_.wait(lock, stop, [&] { return (count = ClaimBatch(claimed)) != 0; });
            --idleHelpers_;
            if (!woken) {
                return;
            }
        }
        ++matchingHelpers_;
        lock.unlock();
        for (std::size_t i = 0; i < count; ++i) {
            Match(*claimed[i], nullptr);
        }
        lock.lock();
        for (std::size_t i = 0; i < count; ++i) {
            claimed[i]->done = true;
        }
        --matchingHelpers_;
        matched_.notify_one();
    }
}

ScanPipeline::Item* ScanPipeline::ClaimNext() {
    nextToClaim_ = std::max(nextToClaim_, firstSeq_);
    while (nextToClaim_ < firstSeq_ + items_.size()) {
        Item& item = items_[static_cast<std::size_t>(nextToClaim_++ - firstSeq_)];
        if (!item.done) {
            return &item;
        }
    }
    return nullptr;
}

std::size_t ScanPipeline::ClaimBatch(std::array<Item*, kClaimBatch>& claimed) {
    std::size_t count = 0;
    if (helpersHeld_) {
        return count;
    }
    while (count < claimed.size()) {
        Item* item = ClaimNext();
        if (item == nullptr) {
            break;
        }
        claimed[count++] = item;
        if (item->archive) {
            break;  // one archive may take as long as a whole batch of programs
        }
    }
    return count;
}

// An archive's members as its reading tells them, kept until its rows are reported.
class ScanPipeline::MemberList : public inside::MemberReport {
  public:
    explicit MemberList(std::vector<Member>& members) : members_(members) {}

    void OnMember(const inside::MemberPath& path, const ScanResult& result) override {
        members_.push_back({path, result});
    }

  private:
    std::vector<Member>& members_;
};

void ScanPipeline::Match(Item& item, engine::ScanHelper* helper) {
    if (item.folder != nullptr) {
        // After a stop no file is opened; nor is the item reported.
        if (!scan_.scanning.load() || !Open(item, helper != nullptr)) {
            return;
        }
    }
    if (item.file.fd >= 0 && LeftToReport(item, helper != nullptr)) {
        return;
    }
    if (item.archive) {
        MemberList list(item.members);
        ReadArchive(scan_, item.file, item.name, list);
    } else if (item.file.fd < 0) {
        item.result = ScanResult::Failed(item.file.why);
    } else {
        item.result = MatchOpenedFile(item.file, &scan_.scanning, helper);
    }
    item.file.fd = -1;
}

bool ScanPipeline::Open(Item& item, bool onWalker) {
    std::shared_ptr<const platform::UniqueFd> folder = std::move(item.folder);
    int dirFd = folder->get();
    bool held = false;
    for (;;) {
        item.file = OpenSeenFile(dirFd, item.name.c_str(), item.seen);
        if (item.file.fd >= 0 || item.file.why.reason != NotCheckedReason::TooManyOpenFiles) {
            break;
        }
        if (!onWalker) {
            item.folder = std::move(folder);
            return false;
        }
        if (folder != nullptr && walk_.handleOf) {
            if (const int walkFd = walk_.handleOf(item.origin.folder); walkFd >= 0) {
                folder.reset();
                dirFd = walkFd;
                continue;
            }
        }
        if (walk_.free && walk_.free()) {
            // The folder closed may be this file's.
            if (folder == nullptr && (dirFd = walk_.handleOf(item.origin.folder)) < 0) {
                break;
            }
            continue;
        }
        // A helper may have taken the descriptor just given back, for a file of its own: once
        // every helper has closed its files, what is short is short for this file too.
        if (held || !(held = HoldHelpers())) {
            break;
        }
    }
    if (held) {
        ReleaseHelpers();
    }
    item.origin.stamp = item.file.file.stamp;
    return true;
}

bool ScanPipeline::HoldHelpers() {
    if (helpers_.empty()) {
        return false;
    }
    std::unique_lock lock(mutex_);
    helpersHeld_ = true;
    matched_.wait(lock, [this] { return matchingHelpers_ == 0; });
    return true;
}

void ScanPipeline::ReleaseHelpers() {
    {
        std::lock_guard lock(mutex_);
        helpersHeld_ = false;
    }
    queued_.notify_all();
}

bool ScanPipeline::LeftToReport(const Item& item, bool onWalker) {
    const auto size = static_cast<std::uint64_t>(item.file.file.stamp.size);
    return item.archive ? size > static_cast<std::uint64_t>(kQueuedArchiveSize)
                        : !onWalker && size > engine::kChunkSize;
}

void ScanPipeline::Advance() {
    std::unique_lock lock(mutex_);
    if (items_.empty() || items_.front().done) {
        return;  // ready to report
    }
    if (Item* item = ClaimNext(); item != nullptr) {
        lock.unlock();
        Match(*item, &scan_.helper);
        lock.lock();
        item->done = true;
    } else {
        matched_.wait(lock, [this] { return items_.front().done; });
    }
}

std::size_t ScanPipeline::ReportReady() {
    for (;;) {
        std::size_t left = 0;
        {
            std::lock_guard lock(mutex_);
            while (!items_.empty() && items_.front().done) {
                ready_.push_back(std::move(items_.front()));
                items_.pop_front();
                ++firstSeq_;
            }
            left = items_.size();
        }
        if (ready_.empty()) {
            return left;
        }
        for (Item& item : ready_) {
            Report(item);
        }
        ready_.clear();
    }
}

void ScanPipeline::Report(Item& item) {
    // What a helper left to this thread: an open that ran out of descriptors, a large file to
    // match in parts.
    if (scan_.scanning.load() && (item.folder != nullptr || (item.file.fd >= 0 && !item.archive))) {
        Match(item, &scan_.helper);
    }
    // After a stop nothing more is reported, however far the helpers got: the rows stay a
    // prefix of the walk's, and a read cut short by the stop, no finding about its file, is
    // never among them.
    if (!scan_.scanning.load()) {
        if (item.file.fd >= 0) {
            close(item.file.fd);
            item.file.fd = -1;
        }
        return;
    }
    if (!item.archive) {
        ReportFile(scan_, std::move(item.path), item.result, item.file.file.id, item.origin);
        return;
    }
    ResultRow archive;
    archive.path = std::move(item.path);
    archive.origin = item.origin;
    if (item.file.fd >= 0) {
        // A large archive is read here, so that its rows are reported as they are found.
        ScanArchiveAt(scan_, item.file, std::move(archive));
        item.file.fd = -1;
        return;
    }
    archive.id = item.file.file.id;
    // A stop ends the rows of an archive too, as it ends its reading.
    for (Member& member : item.members) {
        if (!scan_.scanning.load()) {
            return;
        }
        ReportMember(scan_, archive, std::move(member.path), member.result);
    }
    ++scan_.walked;
}
