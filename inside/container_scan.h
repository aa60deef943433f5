#pragma once

#include <string_view>

#include "inside/archive_scan.h"
#include "inside/member_report.h"

namespace inside {

// Reads the open file `fd` (its position is left alone) as the container its name says it is:
// a disk image where IsImageName holds, an archive otherwise, and an ".iso" that no archive
// format reads as a disk image. An archive is read as whatever format and compression its
// content shows; `name` names the one member of a compressed file that is no archive.
// Reports, in the container's order, the scan result of every member that is a program by its
// name, with the same answer as a file of those bytes. Members named as archives or images are
// read in turn, under the one set of options: the limits and Stop hold for every container
// within, of either kind. Whatever could not be checked (the container, one within it, an
// encrypted or damaged program, or where a limit ended the reading) is reported with its
// reason. Nothing is mounted and nothing is written to the file.
void ScanContainer(int fd, std::string_view name, const ArchiveOptions& options,
                   MemberReport& report);

}  // namespace inside
