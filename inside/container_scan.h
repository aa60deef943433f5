#pragma once

#include <string_view>

#include "inside/archive_scan.h"
#include "inside/member_report.h"

namespace inside {

// Reads the open file `fd` (its position is left alone) as the container its name says it is:
// a disk image where IsImageName holds, an archive otherwise, and an ".iso" that no archive
// format reads as a disk image. Reports as ScanArchive does, under the same options; the
// limits and Stop hold for every archive and image within, of either kind. Nothing is mounted
// and nothing is written to the file.
void ScanContainer(int fd, std::string_view name, const ArchiveOptions& options,
                   MemberReport& report);

}  // namespace inside
