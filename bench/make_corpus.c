// Writes the synthetic corpora of the scan benchmark: files of program-like bytes
// (program_bytes.c).
//
//   make_corpus large DIR FILES MIB                 FILES files of MIB MiB in DIR
//   make_corpus small DIR FOLDERS FILES BYTES       FOLDERS folders of FILES files of BYTES

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program_bytes.h"

// FillCode runs once per chunk, so another chunk size changes the bytes of every file larger than
// a chunk.
enum { kChunk = 1 << 20 };

// Returns 0, or -1 on failure. The content continues the stream that Seed last started, and
// `buffer` must hold kChunk bytes.
static int WriteFile(int dirFd, const char* name, uint8_t* buffer, uint64_t size) {
    const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    for (uint64_t left = size; left > 0;) {
        const size_t n = left < kChunk ? (size_t)left : kChunk;
        FillCode(buffer, n);
        // write may take fewer bytes than asked, so the rest is offered again until the chunk is
        // out.
        for (size_t done = 0; done < n;) {
            const ssize_t w = write(fd, buffer + done, n - done);
            if (w < 0) {
                close(fd);
                return -1;
            }
            done += (size_t)w;
        }
        left -= n;
    }
    // Some file systems report a failed write only at close, so its result counts too.
    return close(fd);
}

// A folder that already exists is accepted, so a corpus can be written over. The caller owns the
// descriptor returned.
static int OpenFolder(int atFd, const char* path) {
    if (mkdirat(atFd, path, 0755) != 0 && errno != EEXIST) {
        return -1;
    }
    return openat(atFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Takes whole positive decimal numbers only: "12" gives 12, while "", "12x", "0" and "-3" give -1.
static long Number(const char* text) {
    char* end = NULL;
    const long n = strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && n > 0 ? n : -1;
}

static int Fail(const char* what) {
    fprintf(stderr, "make_corpus: %s: %s\n", what, strerror(errno));
    return 1;
}

int main(int argc, char** argv) {
    static uint8_t buffer[kChunk];
    char name[64];
    const int isLarge = argc == 5 && strcmp(argv[1], "large") == 0;
    const int isSmall = argc == 6 && strcmp(argv[1], "small") == 0;
    const long a = argc > 3 ? Number(argv[3]) : -1;
    const long b = argc > 4 ? Number(argv[4]) : -1;
    // The large form has no third number; 1 lets it pass the check below.
    const long c = isSmall ? Number(argv[5]) : 1;
    if ((!isLarge && !isSmall) || a < 0 || b < 0 || c < 0) {
        fprintf(stderr,
                "usage: make_corpus large DIR FILES MIB\n"
                "       make_corpus small DIR FOLDERS FILES BYTES\n");
        return 2;
    }
    const int root = OpenFolder(AT_FDCWD, argv[2]);
    if (root < 0) {
        return Fail(argv[2]);
    }
    if (isLarge) {
        for (long i = 0; i < a; ++i) {
            // Seeding per file makes its bytes depend on its index and size, not on the files
            // before it.
            Seed((uint64_t)i);
            snprintf(name, sizeof name, "program%02ld.exe", i);
            if (WriteFile(root, name, buffer, (uint64_t)b << 20) != 0) {
                return Fail(name);
            }
        }
        return 0;
    }
    for (long i = 0; i < a; ++i) {
        snprintf(name, sizeof name, "folder%04ld", i);
        const int folder = OpenFolder(root, name);
        if (folder < 0) {
            return Fail(name);
        }
        for (long j = 0; j < b; ++j) {
            // Numbers the files across folders so that no two share a seed: with 100 files a
            // folder, file 3 of folder 2 gets 203 + 1000 = 1203.
            Seed((uint64_t)(i * b + j) + 1000);
            snprintf(name, sizeof name, "tool%03ld.%s", j, j % 4 == 3 ? "com" : "exe");
            if (WriteFile(folder, name, buffer, (uint64_t)c) != 0) {
                return Fail(name);
            }
        }
        // Without this, one descriptor a folder would stay open and a large FOLDERS could reach
        // the process limit.
        close(folder);
    }
    return 0;
}
