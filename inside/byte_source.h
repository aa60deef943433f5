#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_ops.h"

namespace inside {

// Bytes that can be read at any offset: a file, or a file inside a disk image. Containers are
// read from one, so that each kind can lie inside any other.
class ByteSource {
  public:
    virtual ~ByteSource() = default;

    virtual std::uint64_t Size() const = 0;
    // Reads up to `size` bytes at `offset`: the bytes read, 0 at the end, or -1 with errno set
    // (0 where the bytes are damaged rather than the system failed).
    virtual std::int64_t ReadAt(void* buffer, std::size_t size, std::uint64_t offset) = 0;
    // The open file that holds exactly these bytes, or -1: a reader that must open the bytes by
    // itself needs one.
    virtual int Fd() const { return -1; }
};

// The bytes of the open file `fd`, whose position is left alone.
class FileBytes : public ByteSource {
  public:
    FileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    std::uint64_t Size() const override { return size_; }
    std::int64_t ReadAt(void* buffer, std::size_t size, std::uint64_t offset) override;
    int Fd() const override { return fd_; }

  private:
    int fd_;
    std::uint64_t size_;
};

// A new file for a copy that needs random access: never linked into a folder, so that nothing
// is left behind and no other process finds it. Invalid with errno set on failure.
platform::UniqueFd OpenAnonymousFile();

// Writes all of `size` bytes at `data` to `fd`; false with errno set on failure.
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace inside
