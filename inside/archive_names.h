#pragma once

#include <string>
#include <string_view>

namespace inside {

// Whether a file or member of this name is a program that the scan matches: its name ends in
// ".exe" or ".com", ASCII case ignored.
bool IsProgramName(std::string_view name);

// Whether a file or member of this name is opened as an archive: its name ends, ASCII case
// ignored, in one of .zip .7z .rar .lzh .lha .cab .tar .tgz .tbz2 .txz .gz .bz2 .xz .zst .cpio
// .iso. The name only decides whether to look; what the content is decides how it is read.
bool IsArchiveName(std::string_view name);

// Whether a file or member of this name is opened as a disk image: its name ends, ASCII case
// ignored, in one of .img .ima .vfd .dsk .flp .hdd .vhd .vmdk. (An ".iso" is an archive first,
// and read as a disk image where it is none.)
bool IsImageName(std::string_view name);

// Whether a file or member of this name is opened as an archive or a disk image.
bool IsContainerName(std::string_view name);

// The name of the one member of a compressed file that is no archive ("GAME.EXE.gz" holds
// "GAME.EXE"): the last part of `archiveName`, without its last extension.
std::string CompressedMemberName(std::string_view archiveName);

}  // namespace inside
