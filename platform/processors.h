#pragma once

namespace platform {

// How many processors the calling thread may run on now (its affinity mask, which `taskset`
// and containers narrow), at least 1.
unsigned UsableProcessorCount();

}  // namespace platform
