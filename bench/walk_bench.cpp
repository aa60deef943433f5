// The walk alone: the counting pass over a tree, which lists every folder and tests every name
// but opens no file. Runs one pass to warm the caches, then RUNS passes (default 20), and
// prints the best time in seconds and the number of candidates found.
//
//   walk_bench FOLDER [RUNS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scan/scan_run.h"
#include "scan/walk.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: walk_bench FOLDER [RUNS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int runs = argc == 3 ? std::atoi(argv[2]) : 20;
    ScanRun scan;
    scan.scanning = true;
    double best = 0;
    std::uint32_t count = 0;
    for (int i = 0; i <= runs; ++i) {
        scan.files = 0;
        const auto start = std::chrono::steady_clock::now();
        CountFiles(scan, folder);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (i == 1 || (i > 1 && took.count() < best)) {
            best = took.count();
        }
        count = scan.files;
    }
    std::printf("%.4f %u\n", best, count);
    return 0;
}
