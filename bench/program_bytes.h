#pragma once
// Program-like bytes for the benchmarks' corpora (program_bytes.c says why they are not random).

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Starts the stream of NextRandom and FillCode over: the same seed gives the same bytes.
void Seed(uint64_t seed);
uint64_t NextRandom(void);
// Fills buffer[0, size) with instructions, data, padding and text.
void FillCode(uint8_t* buffer, size_t size);

#ifdef __cplusplus
}
#endif
