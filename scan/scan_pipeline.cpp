#include "scan/scan_pipeline.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "engine/chunked_match.h"
#include "platform/processors.h"
#include "scan/archive_rows.h"
#include "scan/scan_rows.h"

namespace {

unsigned ThreadsOf(const ScanRun& scan) {
    return scan.scanThreads != 0 ? scan.scanThreads : platform::UsableProcessorCount();
}

// Each file in flight holds a descriptor: an eighth of the limit leaves the walk's folders and
// the rest of the process theirs.
std::size_t WindowFor(std::size_t helpers) {
    if (helpers == 0) {
        return 1;
    }
    std::size_t window = ScanPipeline::kMaxFilesInFlight;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur / 8 < window) {
        window = static_cast<std::size_t>(limit.rlim_cur / 8);
    }
    return std::max(window, helpers + 1);
}

}  // namespace

ScanPipeline::ScanPipeline(ScanRun& scan) : scan_(scan) {
    const unsigned threads = ThreadsOf(scan);
    try {
        for (unsigned i = 1; i < threads; ++i) {
            helpers_.emplace_back([this](const std::stop_token& stop) { Serve(stop); });
        }
    } catch (const std::system_error&) {
        // Fewer helpers than processors: the scan is slower, not wrong.
    }
    window_ = WindowFor(helpers_.size());
    wakeBatch_ = std::clamp<std::size_t>(window_ / 2, 1, kWakeBatch);
}

ScanPipeline::~ScanPipeline() {
    helpers_.clear();
    for (const Item& item : items_) {
        if (!item.done && item.file.fd >= 0) {
            close(item.file.fd);
        }
    }
}

void ScanPipeline::Add(std::string path, const OpenedForScan& file, const FileOrigin& origin) {
    Queue(std::move(path), file, origin, {});
}

void ScanPipeline::AddArchive(std::string path, std::string name, const OpenedForScan& file,
                              const FileOrigin& origin) {
    if (!helpers_.empty() && file.file.stamp.size <= kQueuedArchiveSize) {
        Queue(std::move(path), file, origin, std::move(name));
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

void ScanPipeline::Queue(std::string path, const OpenedForScan& file, const FileOrigin& origin,
                         std::string archiveName) {
    Item item{std::move(path), file, origin, std::move(archiveName), {}, {}, false};
    item.origin.stamp = file.file.stamp;
    // What could not be opened is known at once. A file large enough to be matched in parts is
    // matched here at once, by this thread and the scan's chunk helper, as it is without
    // helpers: a helper alone would take it in one part.
    if (item.file.fd < 0 ||
        (!helpers_.empty() && item.archiveName.empty() &&
         static_cast<std::uint64_t>(item.file.file.stamp.size) > engine::kChunkSize)) {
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
    ReportReady();
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (items_.size() < window_) {
                return;
            }
        }
        Advance();
    }
}

bool ScanPipeline::Busy() {
    std::lock_guard lock(mutex_);
    return !items_.empty();
}

void ScanPipeline::Finish() {
    while (Busy()) {
        Advance();
    }
}

void ScanPipeline::Serve(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        Item* item = ClaimNext();
        if (item == nullptr) {
            ++idleHelpers_;
            const bool woken =
                queued_.wait(lock, stop, [&] { return (item = ClaimNext()) != nullptr; });
            --idleHelpers_;
            if (!woken) {
                return;
            }
        }
        lock.unlock();
        Match(*item, nullptr);
        lock.lock();
        item->done = true;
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
    if (!item.archiveName.empty()) {
        MemberList list(item.members);
        ReadArchive(scan_, item.file, item.archiveName, list);
    } else if (item.file.fd < 0) {
        item.result = ScanResult::Failed(item.file.why);
    } else {
        item.result = MatchOpenedFile(item.file, &scan_.scanning, helper);
    }
    item.file.fd = -1;
}

void ScanPipeline::Advance() {
    {
        std::unique_lock lock(mutex_);
        if (items_.empty() || items_.front().done) {
            // Ready to report.
        } else if (Item* item = ClaimNext(); item != nullptr) {
            lock.unlock();
            Match(*item, &scan_.helper);
            lock.lock();
            item->done = true;
        } else {
            matched_.wait(lock, [this] { return items_.front().done; });
        }
    }
    ReportReady();
}

void ScanPipeline::ReportReady() {
    for (;;) {
        std::unique_lock lock(mutex_);
        if (items_.empty() || !items_.front().done) {
            return;
        }
        Item item = std::move(items_.front());
        items_.pop_front();
        ++firstSeq_;
        lock.unlock();
        Report(item);
    }
}

void ScanPipeline::Report(Item& item) {
    // After a stop nothing more is reported, however far the helpers got: the rows stay a
    // prefix of the walk's, and a read cut short by the stop, no finding about its file, is
    // never among them.
    if (!scan_.scanning.load()) {
        return;
    }
    if (item.archiveName.empty()) {
        ReportFile(scan_, std::move(item.path), item.result, item.file.file.id, item.origin);
        return;
    }
    ResultRow archive;
    archive.path = std::move(item.path);
    archive.id = item.file.file.id;
    archive.origin = item.origin;
    // A stop ends the rows of an archive too, as it ends its reading.
    for (Member& member : item.members) {
        if (!scan_.scanning.load()) {
            return;
        }
        ReportMember(scan_, archive, std::move(member.path), member.result);
    }
    ++scan_.walked;
}
