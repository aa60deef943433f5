#pragma once

#include <string_view>

#include "inside/byte_source.h"
#include "inside/member_report.h"
#include "inside/scan_budget.h"

// The readers of each kind of container, for one another: an archive inside a disk image, a
// disk image inside an archive, each lying at `path` and read under the one budget of the file
// the walk met.
namespace inside {

// Reads `source` as an archive; `name` names the member of a compressed file that is no archive
// where `path` is empty.
void ReadArchive(ByteSource& source, std::string_view name, MemberPath& path, ScanBudget& budget);

// Reads `source` as a disk image: its partitions, their file systems and every file in them.
void ReadImage(ByteSource& source, MemberPath& path, ScanBudget& budget);

// Reads `source` as what the last element of `path` names: a disk image or an archive.
void ReadNamedContainer(ByteSource& source, MemberPath& path, ScanBudget& budget);

}  // namespace inside
