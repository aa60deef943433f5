#include "inside/archive_scan.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inside/archive_names.h"
#include "inside/container_read.h"
#include "platform/file_ops.h"

namespace inside {

namespace {

// How much of the archive file is read at a time.
constexpr std::size_t kFileBlock = 64 * 1024;

// How a 7-Zip archive begins. Its directory lies at its end, so it is read by seeking.
constexpr std::string_view kSevenZipMagic = "7z\xBC\xAF\x27\x1C";

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

// A reader for every format libarchive knows, and for a compressed file that is no archive.
// Only the decompressors built into the library are asked for: a hostile archive must never
// start an external program.
ArchivePtr NewReader() {
    ArchivePtr reader(archive_read_new(), &archive_read_free);
    archive* a = reader.get();
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    // Every format the library reads, but for mtree: a manifest holds no file contents, and its
    // reader bids on any text whose lines look like one, so a compressed program behind a line
    // "#mtree" would be taken for a manifest and never read.
    archive_read_support_format_7zip(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_empty(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_warc(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_zip(a);
    // Bids last: it takes only what no archive format claims.
    archive_read_support_format_raw(a);
    return reader;
}

class Scanner {
  public:
    Scanner(std::string_view name, ScanBudget& budget)
        : name_(name),
          budget_(budget),
          options_(budget.Options()),
          matchBuffer_(engine::kCarryRoom + options_.blockSize) {}

    // Reads the archive in `source`, which lies at `path`.
    void ReadFromSource(ByteSource& source, MemberPath& path);

  private:
    struct FileSource {
        Scanner& scanner;
        ByteSource& input;
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kFileBlock);
        bool tellProgress = false;
    };
    struct MemberSource {
        Scanner& scanner;
        archive* parent;
        std::vector<std::uint8_t> buffer;
        std::size_t peeked = 0;  // bytes read ahead into the buffer, handed out first
    };

    static la_ssize_t ReadFile(archive* a, void* data, const void** buffer);
    static la_int64_t SeekFile(archive* a, void* data, la_int64_t offset, int whence);
    static la_int64_t SkipFile(archive* a, void* data, la_int64_t request);
    static la_ssize_t ReadMember(archive* a, void* data, const void** buffer);

    void OpenAndRead(archive* a, MemberPath& path);
    // Copies the rest of the member that `source` has begun to read into a temporary file that
    // no folder links to, and reads that: for an archive that can only be read by seeking, and
    // a disk image.
    void ReadSpooled(MemberSource& source, MemberPath& path);
    void ReadMembers(archive* a, MemberPath& path);
    // Reads one program member; false once the archive can give nothing more.
    bool Match(archive* a, const MemberPath& path);
    void OpenNested(archive* parent, MemberPath& path);
    // Reads the rest of the current member's data, counting it against the limits: a member
    // passed over is decompressed all the same in most formats.
    void Drain(archive* a, const MemberPath& path);

    bool Running() { return budget_.Running(); }
    bool Account(std::size_t bytes) { return budget_.Account(bytes); }
    bool Halted(const MemberPath& where) { return budget_.Halted(where); }
    NotChecked WhyUnreadable() const;
    // Why the archive `a` gave no more headers after `membersRead` of them.
    NotChecked WhyUnreadable(archive* a, std::uint64_t membersRead) const;
    void Report(const MemberPath& path, const ScanResult& result) { budget_.Report(path, result); }

    std::string_view name_;
    ScanBudget& budget_;
    const ArchiveOptions& options_;
    std::vector<std::uint8_t> matchBuffer_;
    int fileError_ = 0;                // the system's error of a failed read of the archive file
    FileSource* outermost_ = nullptr;  // the file the walk met, while it is read
};

la_ssize_t Scanner::ReadFile(archive* a, void* data, const void** buffer) {
    FileSource& source = *static_cast<FileSource*>(data);
    if (!source.scanner.Running()) {
        return ARCHIVE_FATAL;
    }
    const std::int64_t got =
        source.input.ReadAt(source.buffer.data(), source.buffer.size(), source.offset);
    if (got < 0) {
        source.scanner.fileError_ = errno;
        archive_set_error(a, errno, "read failed");
        return ARCHIVE_FATAL;
    }
    source.offset += static_cast<std::uint64_t>(got);
    if (source.tellProgress && got > 0) {
        source.scanner.budget_.Progress(source.offset, source.input.Size());
    }
    *buffer = source.buffer.data();
    return got;
}

la_int64_t Scanner::SeekFile(archive*, void* data, la_int64_t offset, int whence) {
    FileSource& source = *static_cast<FileSource*>(data);
    const auto size = static_cast<la_int64_t>(source.input.Size());
    const la_int64_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? static_cast<la_int64_t>(source.offset)
                                                 : size;
    const la_int64_t to = base + offset;
    if (to < 0) {
        return ARCHIVE_FATAL;
    }
    source.offset = static_cast<std::uint64_t>(to);
    return to;
}

la_int64_t Scanner::SkipFile(archive*, void* data, la_int64_t request) {
    FileSource& source = *static_cast<FileSource*>(data);
    const std::uint64_t size = source.input.Size();
    const la_int64_t left =
        source.offset < size ? static_cast<la_int64_t>(size - source.offset) : 0;
    const la_int64_t skipped = request < left ? request : left;
    source.offset += static_cast<std::uint64_t>(skipped);
    return skipped;
}

la_ssize_t Scanner::ReadMember(archive*, void* data, const void** buffer) {
    MemberSource& source = *static_cast<MemberSource*>(data);
    *buffer = source.buffer.data();
    if (source.peeked > 0) {
        return static_cast<la_ssize_t>(std::exchange(source.peeked, 0));
    }
    if (!source.scanner.Running()) {
        return ARCHIVE_FATAL;
    }
    const la_ssize_t got =
        archive_read_data(source.parent, source.buffer.data(), source.buffer.size());
    *buffer = source.buffer.data();
    return got < 0 ? ARCHIVE_FATAL : got;
}

NotChecked Scanner::WhyUnreadable() const {
    return fileError_ != 0 ? NotChecked::FromErrno(fileError_)
                           : NotChecked{NotCheckedReason::Damaged};
}

NotChecked Scanner::WhyUnreadable(archive* a, std::uint64_t membersRead) const {
    // An archive whose very list of members is encrypted (7-Zip's and RAR's option) fails at
    // its first header; the reader has seen the encryption by then.
    if (fileError_ == 0 && membersRead == 0 && archive_read_has_encrypted_entries(a) > 0) {
        return {NotCheckedReason::Encrypted};
    }
    return WhyUnreadable();
}

void Scanner::ReadFromSource(ByteSource& input, MemberPath& path) {
    FileSource source{*this, input};
    const ArchivePtr reader = NewReader();
    archive* a = reader.get();
    archive_read_set_callback_data(a, &source);
    archive_read_set_read_callback(a, &Scanner::ReadFile);
    archive_read_set_seek_callback(a, &Scanner::SeekFile);
    archive_read_set_skip_callback(a, &Scanner::SkipFile);
    if (path.empty()) {
        outermost_ = &source;
    }
    OpenAndRead(a, path);
    if (path.empty()) {
        outermost_ = nullptr;
    }
}

void Scanner::OpenAndRead(archive* a, MemberPath& path) {
    if (archive_read_open1(a) != ARCHIVE_OK) {
        if (!Halted(path)) {
            Report(path, ScanResult::Failed(WhyUnreadable()));
        }
        return;
    }
    ReadMembers(a, path);
}

void Scanner::OpenNested(archive* parent, MemberPath& path) {
    MemberSource source{*this, parent,
                        std::vector<std::uint8_t>(std::max(options_.blockSize, kFileBlock))};
    while (source.peeked < kSevenZipMagic.size()) {
        const la_ssize_t got = Running() ? archive_read_data(parent, &source.buffer[source.peeked],
                                                             source.buffer.size() - source.peeked)
                                         : ARCHIVE_FATAL;
        if (got < 0) {
            if (!Halted(path)) {
                Report(path, ScanResult::Failed(WhyUnreadable()));
            }
            return;
        }
        if (got == 0) {
            break;
        }
        source.peeked += static_cast<std::size_t>(got);
    }
    if (IsImageName(path.back()) ||
        (source.peeked >= kSevenZipMagic.size() &&
         std::memcmp(source.buffer.data(), kSevenZipMagic.data(), kSevenZipMagic.size()) == 0)) {
        ReadSpooled(source, path);
        return;
    }
    const ArchivePtr reader = NewReader();
    archive* a = reader.get();
    archive_read_set_callback_data(a, &source);
    archive_read_set_read_callback(a, &Scanner::ReadMember);
    OpenAndRead(a, path);
}

void Scanner::ReadSpooled(MemberSource& source, MemberPath& path) {
    const platform::UniqueFd file = OpenAnonymousFile();
    if (!file) {
        Report(path, ScanResult::Failed(NotChecked::FromErrno(errno)));
        return;
    }
    // The copy counts against the byte limit: it costs what an extraction costs.
    std::uint64_t size = 0;
    for (std::size_t got = std::exchange(source.peeked, 0); got > 0;) {
        if (!Account(got)) {
            Halted(path);
            return;
        }
        if (!WriteAll(file.get(), source.buffer.data(), got)) {
            Report(path, ScanResult::Failed(NotChecked::FromErrno(errno)));
            return;
        }
        size += got;
        const la_ssize_t next =
            Running() ? archive_read_data(source.parent, source.buffer.data(), source.buffer.size())
                      : ARCHIVE_FATAL;
        if (next < 0) {
            if (!Halted(path)) {
                Report(path, ScanResult::Failed(WhyUnreadable()));
            }
            return;
        }
        got = static_cast<std::size_t>(next);
    }
    FileBytes copy(file.get(), size);
    ReadNamedContainer(copy, path, budget_);
}

void Scanner::ReadMembers(archive* a, MemberPath& path) {
    const ScanBudget::Level level(budget_);
    std::uint64_t members = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        if (Halted(path) || status == ARCHIVE_EOF) {
            return;
        }
        const bool raw = archive_format(a) == ARCHIVE_FORMAT_RAW;
        // Bytes that no format claims and no decompressor unpacks are no archive at all.
        if (status < ARCHIVE_WARN || (raw && archive_filter_count(a) <= 1)) {
            Report(path, ScanResult::Failed(WhyUnreadable(a, members)));
            return;
        }
        if (path.empty() && outermost_ != nullptr) {
            outermost_->tellProgress = true;
        }
        if (++members > options_.limits.maxMembers) {
            Report(path, ScanResult::Failed(NotCheckedReason::LimitReached));
            return;
        }
        if (archive_entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        std::string name;
        if (raw) {
            name = CompressedMemberName(path.empty() ? name_ : std::string_view(path.back()));
        } else if (const char* stored = archive_entry_pathname(entry); stored != nullptr) {
            name = stored;
        }
        const bool program = IsProgramName(name);
        const bool nested = !program && IsContainerName(name);
        const bool encrypted = archive_entry_is_data_encrypted(entry) != 0;
        path.push_back(std::move(name));
        bool more = true;
        if ((program || nested) && encrypted) {
            Report(path, ScanResult::Failed(NotCheckedReason::Encrypted));
        } else if (program) {
            more = Match(a, path);
        } else if (nested && budget_.TooDeep()) {
            Report(path, ScanResult::Failed(NotCheckedReason::LimitReached));
        } else if (nested) {
            OpenNested(a, path);
        }
        path.pop_back();
        if (!more || Halted(path)) {
            return;
        }
        // An encrypted member cannot be decompressed; the next header passes over it.
        if (!encrypted) {
            Drain(a, path);
        }
    }
}

bool Scanner::Match(archive* a, const MemberPath& path) {
    engine::StreamMatcher matcher;
    std::uint8_t* const block = matchBuffer_.data() + engine::kCarryRoom;
    std::uint64_t matched = 0;  // bytes of the member the matcher has seen
    for (;;) {
        if (!Running()) {
            return false;
        }
        // The reader's own blocks: archive_read_data drops what it copied before a block that
        // fails, and with it a signature that the member's bytes show before their damage. A
        // warning (a checksum that does not match) leaves the member unchecked as well.
        const void* data = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(a, &data, &size, &offset);
        if (status == ARCHIVE_EOF) {
            Report(path, {*matcher.Feed(block, 0), {}});
            return true;
        }
        if (status != ARCHIVE_OK || offset < 0 || static_cast<std::uint64_t>(offset) < matched) {
            if (!Halted(path)) {
                Report(path, ScanResult::Failed(WhyUnreadable()));
            }
            return status != ARCHIVE_FATAL;
        }
        const auto from = static_cast<std::uint64_t>(offset);
        while (matched < from + size) {
            // Before `from` lies a hole of a sparse member, which a file holds as zeros.
            const bool hole = matched < from;
            const auto piece = static_cast<std::size_t>(
                std::min<std::uint64_t>((hole ? from : from + size) - matched, options_.blockSize));
            if (hole) {
                std::memset(block, 0, piece);
            } else {
                std::memcpy(block, static_cast<const std::uint8_t*>(data) + (matched - from),
                            piece);
            }
            matched += piece;
            if (const std::optional<int> found = matcher.Feed(block, piece)) {
                Report(path, {*found, {}});
                return Account(piece);
            }
            if (!Account(piece)) {
                Halted(path);
                return false;
            }
        }
    }
}

void Scanner::Drain(archive* a, const MemberPath& path) {
    for (;;) {
        const void* data = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        if (!Running()) {
            return;
        }
        const int status = archive_read_data_block(a, &data, &size, &offset);
        // A member passed over that cannot be read is no program's: whether the archive goes on
        // after it shows at the next header.
        if (status == ARCHIVE_EOF || status < ARCHIVE_WARN) {
            Halted(path);
            return;
        }
        if (!Account(size)) {
            Halted(path);
            return;
        }
    }
}

}  // namespace

void ReadArchive(ByteSource& source, std::string_view name, MemberPath& path, ScanBudget& budget) {
    Scanner(name, budget).ReadFromSource(source, path);
}

}  // namespace inside
