#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform {

unsigned UsableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
    // The mask is larger than a cpu_set_t holds: a machine that large has processors to spare.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace platform
