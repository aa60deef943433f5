#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "engine/scan_file.h"
#include "engine/signatures.h"

namespace engine_testing {

// A byte stream over a buffer with the behaviour of a buffered file stream that the original
// matcher relies on: fgetc returns EOF at the end and sets the end-of-file indicator, a saved
// position can be restored, and the restore clears the indicator.
class ModelStream {
  public:
    explicit ModelStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    int Getc() {
        if (pos_ >= bytes_.size()) {
            eof_ = true;
            return EOF;
        }
        return bytes_[pos_++];
    }
    std::size_t Getpos() const { return pos_; }
    void Setpos(std::size_t pos) {
        pos_ = pos;
        eof_ = false;
    }
    bool Eof() const { return eof_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool eof_ = false;
};

// The matcher exactly as first written, byte by byte: the result every faster matcher must give.
inline int ReferenceScan(std::span<const std::uint8_t> bytes) {
    ModelStream stream(bytes);
    while (!stream.Eof()) {
        const int c = stream.Getc();
        for (int i = 0; i < kVirusCount; ++i) {
            const VirusSignature& sig = g_signatures[i];
            if (c != sig.abPattern[0]) {
                continue;
            }
            const std::size_t saved = stream.Getpos();
            if (stream.Getc() == sig.abPattern[1]) {
                if (sig.cbPattern <= 2) {
                    return i;
                }
                bool failed = false;
                for (int j = 2; j < sig.cbPattern; ++j) {
                    if (stream.Getc() != sig.abPattern[j]) {
                        failed = true;
                    }
                }
                if (!failed) {
                    return i;
                }
            }
            stream.Setpos(saved);
        }
    }
    return SCAN_CLEAN;
}

}  // namespace engine_testing
