// Program-like bytes for the benchmarks' corpora, made deterministically and fast. Uniform
// random bytes would flatter a matcher, because real code is full of the bytes that begin the
// signatures (01, 33, 6A, 07, B4, 2C); so the content is a stream of common x86 instructions,
// with some data, padding and text in between.

#include "program_bytes.h"

#include <string.h>

static uint64_t g_state;

uint64_t NextRandom(void) {
    // xorshift64*: plenty for making bytes look varied, and cheap.
    g_state ^= g_state >> 12;
    g_state ^= g_state << 25;
    g_state ^= g_state >> 27;
    return g_state * 0x2545F4914F6CDD1DULL;
}

void Seed(uint64_t seed) {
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

void FillCode(uint8_t* buffer, size_t size) {
    uint8_t* p = buffer;
    uint8_t* const end = buffer + size;
    while (end - p > 80) {
        p = PutInstruction(p);
    }
    memset(p, 0xCC, (size_t)(end - p));
}
