#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cure/cure_target.h"
#include "scan/scan_run.h"

// A cure that restores a program in place: a few bytes written back, and the virus body cut off
// where it begins. The bytes are values the cure took from the body (or from a note that it
// keeps there), never from what it writes, and the body stays as it was until the cut. So a
// cure cut short at any step before the cut (a crash, a power loss, a failing disk) leaves a
// file that still holds the virus and that the next cure restores exactly, and a cure cut
// short after it leaves the cured program.
class InPlacePatch {
  public:
    InPlacePatch(const CureTarget& target, std::int64_t cut) : target_(target), cut_(cut) {}

    // A note that the next cure must find if this one is cut short, written before any patch
    // and on disk before the first of them. It must lie in the part that is cut off.
    void Note(std::int64_t at, std::span<const std::uint8_t> bytes);
    // Bytes to write at `at` before the cut: a part at or past the cut is cut off with the body.
    void Put(std::int64_t at, std::span<const std::uint8_t> bytes);
    // Bytes that stand in the cured file at `at` even past the cut, where they extend it.
    void PutPastCut(std::int64_t at, std::span<const std::uint8_t> bytes);

    // Writes the note, the patches and cuts the file, each step on disk before the next. Then
    // "Вылечен" for every row of the file. A failure before the cut leaves the rows alone (the
    // file still holds the virus, and a later request finishes the cure); a failed write after
    // it gives an access error; each with a notice that says why.
    void Finish(ScanRun& scan, const RowRef& row) const;

  private:
    struct Bytes {
        std::int64_t at;
        std::vector<std::uint8_t> bytes;
        bool pastCut = false;
    };
    // Writes the parts of the patches that lie before the cut, or those of the patches that
    // stand past it.
    bool WritePatches(int fd, bool pastCut) const;

    const CureTarget& target_;
    std::int64_t cut_;
    std::vector<Bytes> notes_;
    std::vector<Bytes> patches_;
};
