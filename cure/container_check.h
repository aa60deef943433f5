#pragma once

#include <optional>
#include <string_view>

#include "cure/cure_target.h"

// Some files that hold a signature are not infected programs but hold other files: a disk image
// or an archive named on the command line, or a self-extracting installer whose virus lies in a
// member of its archive. A cure of such a file as a program, and above all its removal, would
// take every clean file inside it along; it is reported with its verdict and left alone.

// Why the cure leaves the file alone, with the system's reason where it could not be read.
struct NotAProgram {
    std::string_view why;
    int error = 0;
};

// Why the target must not be cured as a program: its name is not that of a program (".exe",
// ".com"), or an archive header lies before the signature that it holds. Nothing when it may
// be cured, or when it is not open (a file that cannot be read is still removed).
std::optional<NotAProgram> WhyNotAProgram(const CureTarget& target);
