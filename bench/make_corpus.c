// Writes the synthetic corpora of the scan benchmark: files of program-like bytes, made
// deterministically and fast. Uniform random bytes would flatter a matcher, because real code
// is full of the bytes that begin the signatures (01, 33, 6A, 07, B4, 2C); so the content is
// a stream of common x86 instructions, with some data, padding and text in between.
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

enum { kChunk = 1 << 20 };

static uint64_t g_state;

static uint64_t NextRandom(void) {
    // xorshift64*: plenty for making bytes look varied, and cheap.
    g_state ^= g_state >> 12;
    g_state ^= g_state << 25;
    g_state ^= g_state >> 27;
    return g_state * 0x2545F4914F6CDD1DULL;
}

static void Seed(uint64_t seed) {
    g_state = seed * 0x9E3779B97F4A7C15ULL + 1;
}

static uint8_t* PutBytes(uint8_t* p, const char* bytes, size_t n) {
    memcpy(p, bytes, n);
    return p + n;
}

static uint8_t* PutRandom(uint8_t* p, size_t n) {
    uint64_t r = NextRandom();
    for (size_t i = 0; i < n; ++i, r >>= 8) {
        *p++ = (uint8_t)r;
    }
    return p;
}

static const char* const kText[] = {
    "This program cannot be run in DOS mode.",
    "kernel32.dll",
    "GetProcAddress",
    "LoadLibraryA",
    "Runtime error ",
    "Copyright (C) ",
    "%s: %d\n",
    "MessageBoxA",
};

// One instruction or piece of data at `p`, at most 80 bytes.
static uint8_t* PutInstruction(uint8_t* p) {
    const uint64_t r = NextRandom();
    const uint8_t modrm[] = {0x45, 0x4D, 0x55, 0x5D, 0xC0, 0xC8, 0xD1, 0xF6, 0x85, 0x0D};
    const uint8_t m = modrm[(r >> 8) % sizeof modrm];
    switch (r % 32) {
        case 0:
        case 1:
        case 2:
        case 3:  // mov r, r/m and back
            *p++ = (r & 0x100000) ? 0x8B : 0x89;
            *p++ = m;
            return PutRandom(p, m == 0x85 || m == 0x0D ? 4 : (m < 0xC0 ? 1 : 0));
        case 4:
        case 5:  // call rel32
            *p++ = 0xE8;
            return PutRandom(p, 4);
        case 6:
        case 7:  // push imm8, often 0
            *p++ = 0x6A;
            *p++ = (r & 0x300000) ? 0x00 : (uint8_t)(r >> 24);
            return p;
        case 8:  // push 0; lea eax, [ebp+disp32]; push eax, which begins like a signature
            if (r & 0x100000) {
                return PutBytes(p, "\x6A\x00\x50", 3);
            }
            p = PutBytes(p, "\x6A\x00\x8D\x85", 4);
            p = PutRandom(p, 4);
            *p++ = 0x50;
            return p;
        case 9:
        case 10:  // xor r, r
            *p++ = 0x33;
            *p++ = (uint8_t)(0xC0 | ((r >> 16) & 0x3F));
            return p;
        case 11:
        case 12:  // add r/m, r
            *p++ = 0x01;
            *p++ = m;
            return PutRandom(p, m < 0xC0 ? 1 : 0);
        case 13:  // mov ah, n; int 21h
            *p++ = 0xB4;
            *p++ = (uint8_t)(r >> 40);
            return PutBytes(p, "\xCD\x21", 2);
        case 14:  // sub al, imm8
            *p++ = 0x2C;
            *p++ = (uint8_t)(r >> 40);
            return p;
        case 15:  // pop es, and small constants
            *p++ = 0x07;
            return p;
        case 16:
        case 17:  // arithmetic with imm8
            *p++ = 0x83;
            *p++ = m;
            return PutRandom(p, 1);
        case 18:  // jcc rel32
            *p++ = 0x0F;
            *p++ = (uint8_t)(0x84 + ((r >> 16) & 1));
            return PutRandom(p, 4);
        case 19:
        case 20:  // jcc rel8
            *p++ = (uint8_t)(0x74 + ((r >> 16) & 1));
            return PutRandom(p, 1);
        case 21:  // prologue
            return PutBytes(p, "\x55\x8B\xEC", 3);
        case 22:  // epilogue and padding
            p = PutBytes(p, "\x5D\xC3", 2);
            memset(p, 0xCC, (r >> 16) % 12);
            return p + (r >> 16) % 12;
        case 23:
        case 24:  // push / pop r
            *p++ = (uint8_t)(0x50 + ((r >> 16) & 0x0F));
            return p;
        case 25:  // zero data and alignment
            memset(p, 0, 4 + (r >> 16) % 60);
            return p + 4 + (r >> 16) % 60;
        case 26: {  // text
            const char* text = kText[(r >> 16) % (sizeof kText / sizeof kText[0])];
            const size_t n = strlen(text) + 1;
            return PutBytes(p, text, n);
        }
        case 27:  // mov r, imm32
            *p++ = (uint8_t)(0xB8 + ((r >> 16) & 7));
            return PutRandom(p, 4);
        case 28:  // test / cmp
            *p++ = (r & 0x100000) ? 0x85 : 0x3B;
            *p++ = m;
            return p;
        default:  // table data
            return PutRandom(p, 8);
    }
}

static void FillCode(uint8_t* buffer, size_t size) {
    uint8_t* p = buffer;
    uint8_t* const end = buffer + size;
    while (end - p > 80) {
        p = PutInstruction(p);
    }
    memset(p, 0xCC, (size_t)(end - p));
}

static int WriteFile(int dirFd, const char* name, uint8_t* buffer, uint64_t size) {
    const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    for (uint64_t left = size; left > 0;) {
        const size_t n = left < kChunk ? (size_t)left : kChunk;
        FillCode(buffer, n);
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
    return close(fd);
}

static int OpenFolder(int atFd, const char* path) {
    if (mkdirat(atFd, path, 0755) != 0 && errno != EEXIST) {
        return -1;
    }
    return openat(atFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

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
            Seed((uint64_t)(i * b + j) + 1000);
            snprintf(name, sizeof name, "tool%03ld.%s", j, j % 4 == 3 ? "com" : "exe");
            if (WriteFile(folder, name, buffer, (uint64_t)c) != 0) {
                return Fail(name);
            }
        }
        close(folder);
    }
    return 0;
}
