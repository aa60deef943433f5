#pragma once

#include <cstdint>
#include <memory>

#include "inside/byte_source.h"

namespace inside {

// The disk that a sparse VMDK file (a virtual machine's disk in one file) holds, read through
// libvmdk from the file's bytes, so that no file is opened by its name: a VMDK whose extents
// lie in other files, named by its descriptor, is not read.
class VmdkDisk : public ByteSource {
  public:
    // The disk in `file`, which must outlive it, or none where libvmdk cannot read it.
    static std::unique_ptr<VmdkDisk> Open(ByteSource& file);
    ~VmdkDisk() override;
    VmdkDisk(const VmdkDisk&) = delete;
    VmdkDisk& operator=(const VmdkDisk&) = delete;

    std::uint64_t Size() const override { return size_; }
    std::int64_t ReadAt(void* buffer, std::size_t size, std::uint64_t offset) override;

  private:
    struct Handles;
    explicit VmdkDisk(std::unique_ptr<Handles> handles, std::uint64_t size);

    std::unique_ptr<Handles> handles_;
    std::uint64_t size_;
};

}  // namespace inside
