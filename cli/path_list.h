#pragma once

#include <string>
#include <vector>

// Reads the paths listed in `file` ("-" for standard input), each ended by `separator` (the
// last one may lack it), and appends them to `paths`; empty entries are skipped. False with a
// message naming the file when it cannot be read.
bool ReadPathList(const std::string& file, char separator, std::vector<std::string>& paths,
                  std::string& error);
