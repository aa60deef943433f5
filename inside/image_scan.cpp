#include <tsk/libtsk.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/matcher.h"
#include "inside/archive_names.h"
#include "inside/container_read.h"
#include "inside/fat_short_name.h"
#include "inside/image_libraries.h"
#include "inside/vmdk_disk.h"

// Disk images through The Sleuth Kit: the partition table, each file system in it, and every
// allocated file, read only through the library's own reads, so nothing is mounted or written.
namespace inside {

namespace {

// How a virtual disk begins: a dynamic VHD copies its footer to its start, and a sparse VMDK
// extent has a header. Their own libraries read them (libvhdi from a file); the rest is the
// disk's sectors as they are (a floppy, a partitioned disk, a fixed VHD, whose footer follows
// them).
enum class ImageFormat { Raw, Vhd, Vmdk };

constexpr std::string_view kVhdMagic = "conectix";
constexpr std::string_view kVmdkMagic = "KDMV";

// How much of a virtual disk is copied at a time where it must first become a file.
constexpr std::size_t kCopyBlock = 64 * 1024;

struct ImageCloser {
    void operator()(TSK_IMG_INFO* image) const { ImageLib().tsk_img_close(image); }
};
struct VolumesCloser {
    void operator()(TSK_VS_INFO* volumes) const { ImageLib().tsk_vs_close(volumes); }
};
struct FileSystemCloser {
    void operator()(TSK_FS_INFO* fs) const { ImageLib().tsk_fs_close(fs); }
};
using ImagePtr = std::unique_ptr<TSK_IMG_INFO, ImageCloser>;
using VolumesPtr = std::unique_ptr<TSK_VS_INFO, VolumesCloser>;
using FileSystemPtr = std::unique_ptr<TSK_FS_INFO, FileSystemCloser>;

ImageFormat FormatOf(ByteSource& source) {
    char magic[8] = {};
    if (source.ReadAt(magic, sizeof magic, 0) != static_cast<std::int64_t>(sizeof magic)) {
        return ImageFormat::Raw;
    }
    const std::string_view start(magic, sizeof magic);
    if (start.starts_with(kVhdMagic)) {
        return ImageFormat::Vhd;
    }
    return start.starts_with(kVmdkMagic) ? ImageFormat::Vmdk : ImageFormat::Raw;
}

class ImageReader {
  public:
    explicit ImageReader(ScanBudget& budget)
        : budget_(budget),
          options_(budget.Options()),
          matchBuffer_(engine::kCarryRoom + options_.blockSize) {}

    void Read(ByteSource& source, MemberPath& path);

  private:
    // The image as the library reads it through `ReadSector`: the library's pointer to the
    // first member leads back to the rest.
    struct External {
        TSK_IMG_INFO info;
        ByteSource* source;
        ImageReader* reader;
    };
    // A file of a file system as bytes, for a container inside it.
    class FileInImage : public ByteSource {
      public:
        FileInImage(TSK_FS_FILE* file, ImageReader& reader) : file_(file), reader_(reader) {}
        std::uint64_t Size() const override { return SizeOf(file_); }
        std::int64_t ReadAt(void* buffer, std::size_t size, std::uint64_t offset) override;

      private:
        TSK_FS_FILE* file_;
        ImageReader& reader_;
    };
    struct Walk {
        ImageReader& reader;
        TSK_FS_INFO* fs;
        MemberPath& path;
        std::uint64_t members = 0;
        bool ended = false;  // by a limit or Stop, rather than by the file system's damage
        // On FAT, where short names are read again in their own bytes: the folders met so far,
        // by the path the library gives them, with the path in those bytes.
        std::optional<FatLayout> fat;
        std::unordered_map<std::string, std::string> folders;
        // The folders entered, by metadata address: the library enters none twice, and a second
        // entry that leads to one is a loop in the folder structure, which is reported.
        std::unordered_set<TSK_INUM_T> entered;

        // The path of `folder` (as the library gives it) in the file system's own bytes.
        std::string Folder(const char* folder) const;
        // The name of `file` in the file system's own bytes.
        std::string NameOf(const TSK_FS_FILE* file) const;
    };

    static ssize_t ReadSector(TSK_IMG_INFO* info, TSK_OFF_T offset, char* buffer, size_t size);
    static void CloseExternal(TSK_IMG_INFO* info);
    static void DescribeExternal(TSK_IMG_INFO*, FILE*) {}
    static TSK_WALK_RET_ENUM OnEntry(TSK_FS_FILE* file, const char* folder, void* data);
    static std::uint64_t SizeOf(const TSK_FS_FILE* file) {
        return file->meta->size > 0 ? static_cast<std::uint64_t>(file->meta->size) : 0;
    }

    ImagePtr Open(ByteSource& source, ImageFormat format);
    void ReadDisk(ByteSource& source, ImageFormat format, MemberPath& path);
    // Copies a VHD that lies inside another container into a file of its own, which its
    // library needs, and reads that.
    void CopyAndRead(ByteSource& source, MemberPath& path);
    void ReadVolumes(TSK_IMG_INFO* image, MemberPath& path);
    void ReadFileSystem(TSK_IMG_INFO* image, TSK_OFF_T offset, MemberPath& path);
    // Whether the walk goes on after the entry `file` in the folder `folder`.
    bool OnFile(TSK_FS_FILE* file, const char* folder, Walk& walk);
    void Match(TSK_FS_FILE* file, const MemberPath& path);
    // Reports that what lies at `path` could not be read, unless Stop or a limit ended it.
    void Unreadable(const MemberPath& path);

    ScanBudget& budget_;
    const ArchiveOptions& options_;
    std::vector<std::uint8_t> matchBuffer_;
    int readError_ = 0;  // the system's error of a failed read of the image's bytes
};

ssize_t ImageReader::ReadSector(TSK_IMG_INFO* info, TSK_OFF_T offset, char* buffer, size_t size) {
    External& image = *reinterpret_cast<External*>(info);
    if (offset < 0 || !image.reader->budget_.Running()) {
        return -1;
    }
    const std::int64_t got = image.source->ReadAt(buffer, size, static_cast<std::uint64_t>(offset));
    if (got < 0 && errno != 0) {
        image.reader->readError_ = errno;
    }
    return got;
}

void ImageReader::CloseExternal(TSK_IMG_INFO* info) {
    delete reinterpret_cast<External*>(info);
}

std::int64_t ImageReader::FileInImage::ReadAt(void* buffer, std::size_t size,
                                              std::uint64_t offset) {
    const std::uint64_t end = SizeOf(file_);
    if (offset >= end) {
        return 0;
    }
    const ssize_t got = ImageLib().tsk_fs_file_read(
        file_, static_cast<TSK_OFF_T>(offset), static_cast<char*>(buffer),
        std::min<std::uint64_t>(size, end - offset), TSK_FS_FILE_READ_FLAG_NONE);
    if (got <= 0) {
        errno = reader_.readError_;
        return -1;
    }
    return got;
}

ImagePtr ImageReader::Open(ByteSource& source, ImageFormat format) {
    if (format == ImageFormat::Vhd) {
        // The library opens a file by its name: the descriptor's own.
        const std::string name = "/proc/self/fd/" + std::to_string(source.Fd());
        return ImagePtr(ImageLib().tsk_img_open_utf8_sing(name.c_str(), TSK_IMG_TYPE_VHD_VHD, 0));
    }
    auto* image = new External{};
    image->source = &source;
    image->reader = this;
    TSK_IMG_INFO* opened =
        ImageLib().tsk_img_open_external(image, static_cast<TSK_OFF_T>(source.Size()), 0,
                                         &ReadSector, &CloseExternal, &DescribeExternal);
    if (opened == nullptr) {
        delete image;
    }
    return ImagePtr(opened);
}

void ImageReader::Read(ByteSource& source, MemberPath& path) {
    const ImageFormat format = FormatOf(source);
    if (format == ImageFormat::Vmdk) {
        if (const std::unique_ptr<VmdkDisk> disk = VmdkDisk::Open(source)) {
            ReadDisk(*disk, ImageFormat::Raw, path);
        } else {
            Unreadable(path);
        }
    } else if (format == ImageFormat::Vhd && source.Fd() < 0) {
        CopyAndRead(source, path);
    } else {
        ReadDisk(source, format, path);
    }
}

void ImageReader::ReadDisk(ByteSource& source, ImageFormat format, MemberPath& path) {
    const ImagePtr image = Open(source, format);
    if (!image) {
        Unreadable(path);
        return;
    }
    ReadVolumes(image.get(), path);
}

void ImageReader::CopyAndRead(ByteSource& source, MemberPath& path) {
    const platform::UniqueFd file = OpenAnonymousFile();
    if (!file) {
        budget_.Report(path, ScanResult::Failed(NotChecked::FromErrno(errno)));
        return;
    }
    // The copy counts against the byte limit: it costs what an extraction costs.
    std::vector<std::uint8_t> block(kCopyBlock);
    std::uint64_t size = 0;
    for (;;) {
        if (!budget_.Running()) {
            budget_.Halted(path);
            return;
        }
        const std::int64_t got = source.ReadAt(block.data(), block.size(), size);
        if (got < 0) {
            Unreadable(path);
            return;
        }
        if (got == 0) {
            break;
        }
        if (!budget_.Account(static_cast<std::size_t>(got))) {
            budget_.Halted(path);
            return;
        }
        if (!WriteAll(file.get(), block.data(), static_cast<std::size_t>(got))) {
            budget_.Report(path, ScanResult::Failed(NotChecked::FromErrno(errno)));
            return;
        }
        size += static_cast<std::uint64_t>(got);
    }
    FileBytes copy(file.get(), size);
    Read(copy, path);
}

void ImageReader::ReadVolumes(TSK_IMG_INFO* image, MemberPath& path) {
    const VolumesPtr volumes(ImageLib().tsk_vs_open(image, 0, TSK_VS_TYPE_DETECT));
    if (!volumes) {
        // No partition table: the image holds a file system directly, as a floppy does.
        ReadFileSystem(image, 0, path);
        return;
    }
    std::vector<TSK_OFF_T> starts;
    for (TSK_PNUM_T i = 0; i < volumes->part_count; ++i) {
        const TSK_VS_PART_INFO* part = ImageLib().tsk_vs_part_get(volumes.get(), i);
        if (part != nullptr && (part->flags & TSK_VS_PART_FLAG_ALLOC) != 0) {
            starts.push_back(static_cast<TSK_OFF_T>(part->start * volumes->block_size));
        }
    }
    if (starts.empty()) {
        Unreadable(path);
        return;
    }
    // Partitions are told apart by their place in the table, where there is more than one.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts.size() > 1) {
            path.push_back("p" + std::to_string(i + 1));
        }
        ReadFileSystem(image, starts[i], path);
        if (starts.size() > 1) {
            path.pop_back();
        }
        if (budget_.Halted(path)) {
            return;
        }
    }
}

void ImageReader::ReadFileSystem(TSK_IMG_INFO* image, TSK_OFF_T offset, MemberPath& path) {
    const FileSystemPtr fs(ImageLib().tsk_fs_open_img(image, offset, TSK_FS_TYPE_DETECT));
    if (!fs) {
        Unreadable(path);
        return;
    }
    Walk walk{*this, fs.get(), path, 0, false, std::nullopt, {}, {fs->root_inum}};
    if ((fs->ftype & (TSK_FS_TYPE_FAT12 | TSK_FS_TYPE_FAT16 | TSK_FS_TYPE_FAT32)) != 0) {
        std::uint8_t boot[512];
        if (ImageLib().tsk_fs_read(fs.get(), 0, reinterpret_cast<char*>(boot), sizeof boot) ==
            static_cast<ssize_t>(sizeof boot)) {
            walk.fat = FatLayoutOf(boot);
        }
    }
    const auto flags = static_cast<TSK_FS_DIR_WALK_FLAG_ENUM>(
        TSK_FS_DIR_WALK_FLAG_ALLOC | TSK_FS_DIR_WALK_FLAG_RECURSE | TSK_FS_DIR_WALK_FLAG_NOORPHAN);
    if (ImageLib().tsk_fs_dir_walk(fs.get(), fs->root_inum, flags, &ImageReader::OnEntry, &walk) !=
            0 &&
        !walk.ended) {
        Unreadable(path);
    }
}

std::string ImageReader::Walk::Folder(const char* folder) const {
    if (const auto known = folders.find(folder); known != folders.end()) {
        return known->second;
    }
    return folder;
}

std::string ImageReader::Walk::NameOf(const TSK_FS_FILE* file) const {
    const TSK_FS_NAME& name = *file->name;
    // A long name is exact; only a short name alone can have lost its bytes, to '^'.
    const bool shortOnly = name.shrt_name == nullptr || name.shrt_name[0] == '\0' ||
                           std::strcmp(name.name, name.shrt_name) == 0;
    std::uint8_t entry[32];
    if (!fat || !shortOnly || std::strchr(name.name, '^') == nullptr ||
        ImageLib().tsk_fs_read(
            fs, static_cast<TSK_OFF_T>(DirectoryEntryOffset(*fat, name.meta_addr)),
            reinterpret_cast<char*>(entry), sizeof entry) != static_cast<ssize_t>(sizeof entry)) {
        return name.name;
    }
    return ShortName(entry);
}

TSK_WALK_RET_ENUM ImageReader::OnEntry(TSK_FS_FILE* file, const char* folder, void* data) {
    Walk& walk = *static_cast<Walk*>(data);
    if (walk.reader.OnFile(file, folder, walk)) {
        return TSK_WALK_CONT;
    }
    walk.ended = true;
    return TSK_WALK_STOP;
}

bool ImageReader::OnFile(TSK_FS_FILE* file, const char* folder, Walk& walk) {
    MemberPath& path = walk.path;
    if (budget_.Halted(path)) {
        return false;
    }
    if (file->name == nullptr || (file->name->flags & TSK_FS_NAME_FLAG_ALLOC) == 0 ||
        TSK_FS_ISDOT(file->name->name)) {
        return true;
    }
    const TSK_FS_META* meta = file->meta;
    if (meta != nullptr && meta->type == TSK_FS_META_TYPE_DIR) {
        if (!walk.entered.insert(meta->addr).second) {
            path.push_back(walk.Folder(folder) + walk.NameOf(file));
            budget_.Report(path, ScanResult::Failed(NotCheckedReason::Damaged));
            path.pop_back();
        } else if (walk.fat) {
            walk.folders[std::string(folder) + file->name->name + '/'] =
                walk.Folder(folder) + walk.NameOf(file) + '/';
        }
    }
    // A file whose metadata cannot be read (cleared, or past the table's end) is a file as far
    // as its entry tells: a program of that name is reported, not passed over.
    const bool regular = meta != nullptr && meta->type == TSK_FS_META_TYPE_REG;
    const bool unreadable =
        (meta == nullptr || meta->type == TSK_FS_META_TYPE_UNDEF) &&
        (file->name->type == TSK_FS_NAME_TYPE_REG || file->name->type == TSK_FS_NAME_TYPE_UNDEF);
    if (!regular && !unreadable) {
        return true;
    }
    if (++walk.members > options_.limits.maxMembers) {
        budget_.Report(path, ScanResult::Failed(NotCheckedReason::LimitReached));
        return false;
    }
    std::string name = walk.Folder(folder) + walk.NameOf(file);
    const bool program = IsProgramName(name);
    const bool nested = !program && IsContainerName(name);
    path.push_back(std::move(name));
    if ((program || nested) && unreadable) {
        budget_.Report(path, ScanResult::Failed(NotCheckedReason::Damaged));
    } else if (program) {
        Match(file, path);
    } else if (nested && budget_.TooDeep()) {
        budget_.Report(path, ScanResult::Failed(NotCheckedReason::LimitReached));
    } else if (nested) {
        FileInImage bytes(file, *this);
        ReadNamedContainer(bytes, path, budget_);
    }
    path.pop_back();
    return !budget_.Halted(path);
}

void ImageReader::Match(TSK_FS_FILE* file, const MemberPath& path) {
    engine::StreamMatcher matcher;
    std::uint8_t* const block = matchBuffer_.data() + engine::kCarryRoom;
    const std::uint64_t size = SizeOf(file);
    for (std::uint64_t offset = 0;;) {
        if (!budget_.Running()) {
            budget_.Halted(path);
            return;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(options_.blockSize, size - offset));
        ssize_t got = 0;
        if (want > 0) {
            got = ImageLib().tsk_fs_file_read(file, static_cast<TSK_OFF_T>(offset),
                                              reinterpret_cast<char*>(block), want,
                                              TSK_FS_FILE_READ_FLAG_NONE);
            if (got <= 0) {
                Unreadable(path);
                return;
            }
        }
        const auto bytes = static_cast<std::size_t>(got);
        if (const std::optional<int> found = matcher.Feed(block, bytes)) {
            budget_.Account(bytes);
            budget_.Report(path, {*found, {}});
            return;
        }
        if (!budget_.Account(bytes)) {
            budget_.Halted(path);
            return;
        }
        offset += bytes;
    }
}

void ImageReader::Unreadable(const MemberPath& path) {
    if (!budget_.Halted(path)) {
        budget_.Report(path,
                       ScanResult::Failed(readError_ != 0 ? NotChecked::FromErrno(readError_)
                                                          : NotChecked{NotCheckedReason::Damaged}));
    }
}

}  // namespace

void ReadImage(ByteSource& source, MemberPath& path, ScanBudget& budget) {
    const ScanBudget::Level level(budget);
    if (!LoadImageLibraries()) {
        budget.Report(path, ScanResult::Failed(NotChecked::FromErrno(ELIBACC)));
        return;
    }
    ImageReader(budget).Read(source, path);
}

}  // namespace inside
