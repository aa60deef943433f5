/*
 * Presents the sectors of a VMDK with a single extent as a ByteSource, leaving the format itself
 * to libvmdk. The callbacks turn libbfio's open, seek and read calls into ReadAt on the caller's
 * source, so the image may itself lie inside another container. Open builds two such handles over
 * the one source, each with its own position, and a later ReadAt goes through libvmdk and back
 * down to ReadSource. The source is borrowed throughout and must outlive the disk.
 */
#include "inside/vmdk_disk.h"

#include "inside/image_libraries.h"

#include <cerrno>
#include <cstdio>

namespace inside {

namespace {

// libbfio's view of a ByteSource: a file position over bytes read at any offset.
struct BfioSource {
    ByteSource* source;
    std::uint64_t offset = 0;
    bool open = false;
};

BfioSource& SourceOf(intptr_t* io) {
    return *reinterpret_cast<BfioSource*>(io);
}

// Deletes only the position record; the ByteSource behind it belongs to the caller.
int FreeSource(intptr_t** io, libbfio_error_t**) {
    delete reinterpret_cast<BfioSource*>(*io);
    *io = nullptr;
    return 1;
}

// A clone shares the source but starts closed and at offset 0, whatever the position of the
// original.
int CloneSource(intptr_t** to, intptr_t* from, libbfio_error_t**) {
    *to = from == nullptr ? nullptr
                          : reinterpret_cast<intptr_t*>(new BfioSource{SourceOf(from).source});
    return 1;
}

int OpenSource(intptr_t* io, int flags, libbfio_error_t**) {
    // Read only: the image is never written.
    if ((flags & LIBBFIO_ACCESS_FLAG_WRITE) != 0) {
        return -1;
    }
    SourceOf(io).open = true;
    return 1;
}

// libbfio expects 0 for a successful close, where the other callbacks answer 1.
int CloseSource(intptr_t* io, libbfio_error_t**) {
    SourceOf(io).open = false;
    return 0;
}

ssize_t ReadSource(intptr_t* io, uint8_t* buffer, size_t size, libbfio_error_t**) {
    BfioSource& bfio = SourceOf(io);
    const std::int64_t got = bfio.source->ReadAt(buffer, size, bfio.offset);
    // The position moves by what was really read, so after a short read the next one continues at
    // the first missing byte, and a failed read leaves it alone.
    if (got > 0) {
        bfio.offset += static_cast<std::uint64_t>(got);
    }
    return got;
}

ssize_t WriteSource(intptr_t*, const uint8_t*, size_t, libbfio_error_t**) {
    return -1;
}

// With a source of 1000 bytes, SEEK_END and -100 give position 900, while SEEK_SET and -1 are
// refused and leave the position unchanged. A position past the end is accepted.
off64_t SeekSource(intptr_t* io, off64_t offset, int whence, libbfio_error_t**) {
    BfioSource& bfio = SourceOf(io);
    const auto base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? static_cast<off64_t>(bfio.offset)
                                           : static_cast<off64_t>(bfio.source->Size());
    if (base + offset < 0) {
        return -1;
    }
    bfio.offset = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

int SourceExists(intptr_t*, libbfio_error_t**) {
    return 1;
}

int SourceIsOpen(intptr_t* io, libbfio_error_t**) {
    return SourceOf(io).open ? 1 : 0;
}

int SourceSize(intptr_t* io, size64_t* size, libbfio_error_t**) {
    *size = SourceOf(io).source->Size();
    return 1;
}

// The managed flag hands the BfioSource to the new handle, which frees it through FreeSource. If
// the handle cannot be made, the record is still owned here and is freed here.
libbfio_handle_t* NewBfioHandle(ByteSource& source) {
    auto* io = reinterpret_cast<intptr_t*>(new BfioSource{&source});
    libbfio_handle_t* handle = nullptr;
    libbfio_error_t* error = nullptr;
    if (ImageLib().libbfio_handle_initialize(&handle, io, &FreeSource, &CloneSource, &OpenSource,
                                             &CloseSource, &ReadSource, &WriteSource, &SeekSource,
                                             &SourceExists, &SourceIsOpen, &SourceSize,
                                             LIBBFIO_FLAG_IO_HANDLE_MANAGED, &error) != 1) {
        ImageLib().libbfio_error_free(&error);
        FreeSource(&io, nullptr);
        return nullptr;
    }
    return handle;
}

}  // namespace

// The library's objects, freed in the order they hang together.
struct VmdkDisk::Handles {
    libvmdk_handle_t* disk = nullptr;
    libbfio_handle_t* descriptor = nullptr;
    libbfio_pool_t* extents = nullptr;  // owns the handle of the one extent
    bool opened = false;

    // Also runs for a half-built set, since Open may give up at any step; `opened` keeps close
    // from being called on a disk that was not opened. The disk goes first because it reads
    // through the other two.
    ~Handles() {
        if (opened) {
            ImageLib().libvmdk_handle_close(disk, nullptr);
        }
        ImageLib().libvmdk_handle_free(&disk, nullptr);
        ImageLib().libbfio_pool_free(&extents, nullptr);
        ImageLib().libbfio_handle_free(&descriptor, nullptr);
    }
};

VmdkDisk::VmdkDisk(std::unique_ptr<Handles> handles, std::uint64_t size)
    : handles_(std::move(handles)), size_(size) {}

// Defined here, where Handles is a complete type, as its unique_ptr needs for deletion.
VmdkDisk::~VmdkDisk() = default;

// The steps form one && chain, so each runs only after those before it succeeded, and the
// assignments within it record how far it came. An image with any number of extents but one yields
// null.
std::unique_ptr<VmdkDisk> VmdkDisk::Open(ByteSource& file) {
    auto handles = std::make_unique<Handles>();
    libvmdk_error_t* error = nullptr;
    libbfio_handle_t* extent = nullptr;
    int entry = 0;
    size64_t size = 0;
    int extents = 0;
    // A sparse file holds its descriptor and its one extent itself. The pool allows any number
    // of open handles: this libbfio's list of recently used handles fails with a limit of one.
    const bool ok =
        ImageLib().libvmdk_handle_initialize(&handles->disk, &error) == 1 &&
        (handles->descriptor = NewBfioHandle(file)) != nullptr &&
        ImageLib().libvmdk_handle_open_file_io_handle(handles->disk, handles->descriptor,
                                                      LIBVMDK_OPEN_READ, &error) == 1 &&
        (handles->opened = true) &&
        ImageLib().libvmdk_handle_get_number_of_extents(handles->disk, &extents, &error) == 1 &&
        extents == 1 && ImageLib().libbfio_pool_initialize(&handles->extents, 0, 0, nullptr) == 1 &&
        (extent = NewBfioHandle(file)) != nullptr &&
        ImageLib().libbfio_pool_append_handle(handles->extents, &entry, extent, LIBBFIO_OPEN_READ,
                                              nullptr) == 1 &&
        !(extent = nullptr) &&
        ImageLib().libvmdk_handle_open_extent_data_files_file_io_pool(
            handles->disk, handles->extents, &error) == 1 &&
        ImageLib().libvmdk_handle_get_media_size(handles->disk, &size, &error) == 1;
    ImageLib().libvmdk_error_free(&error);
    // Once the pool has taken the extent's handle, `extent` is null again; it is still set here
    // only when appending failed, and nothing else would free it.
    ImageLib().libbfio_handle_free(&extent, nullptr);
    if (!ok) {
        return nullptr;
    }
    return std::unique_ptr<VmdkDisk>(new VmdkDisk(std::move(handles), size));
}

std::int64_t VmdkDisk::ReadAt(void* buffer, std::size_t size, std::uint64_t offset) {
    if (offset >= size_) {
        return 0;
    }
    const ssize_t got = ImageLib().libvmdk_handle_read_buffer_at_offset(
        handles_->disk, buffer, size, static_cast<off64_t>(offset), nullptr);
    // ReadSector in the image reader keeps only a nonzero errno, so clearing it lets this failure
    // be reported as damage.
    if (got < 0) {
        // A damaged disk rather than a failed system: the file's own errors come through its
        // source, which libvmdk does not pass on.
        errno = 0;
    }
    return got;
}

}  // namespace inside
