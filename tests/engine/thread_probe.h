#pragma once

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace engine_testing {

// The number of threads of this process.
inline std::size_t ThreadCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator()));
}

// The scheduler state of each thread of this process but the calling one: 'R' running, 'S'
// sleeping...
inline std::vector<char> OtherThreadStates() {
    std::vector<char> states;
    const std::string self = std::to_string(gettid());
    for (const std::filesystem::directory_entry& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) {
            continue;
        }
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "tid (name) state ...": the name may hold blanks and parentheses of its own.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size()) {
            states.push_back(line[close + 2]);
        }
    }
    return states;
}

}  // namespace engine_testing
