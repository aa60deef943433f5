// The cures that cut off a virus body act only when the signature found in the file begins in
// the part they cut off: a file whose signature lies elsewhere keeps every byte, and its row.

#include <optional>
#include <tuple>

#include "engine/signatures.h"
#include "samples/dos_samples.h"
#include "samples/pe_samples.h"
#include "samples/sample_bytes.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

// An infected file and where its cure would cut it.
struct Infected {
    Bytes bytes;
    std::size_t cut = 0;
};

struct Kind {
    const char* name;
    const char* file;
    int virus;
    Infected (*make)();
};

const Kind kKinds[] = {
    {"Com", "GAME.COM", 0,
     [] {
         const Bytes bytes = samples::InfectedCom(samples::CleanProgram(2000));
         return Infected{bytes, bytes.size() - samples::kComBodySize};
     }},
    {"Parasitic", "SETUP.EXE", 4,
     [] {
         const samples::MzEntry entry{1, 2, 3, 4};
         const Bytes bytes = samples::InfectedMz(samples::MzProgram(2000, entry), entry);
         return Infected{bytes, bytes.size() - samples::kMzBodySize};
     }},
    {"Win9x", "VIEWER.EXE", 5,
     [] {
         const samples::PeSample sample = samples::InfectedPe();
         return Infected{sample.bytes, sample.lastRawData};
     }},
};

// Where a second copy of the signature goes, from the cut; none for the file as built.
struct Placement {
    const char* name;
    std::optional<std::ptrdiff_t> fromCut;
    bool cures;
};

const Placement kPlacements[] = {
    {"InTheBody", std::nullopt, true},
    {"BeforeTheBody", -1000, false},
    {"StraddlingTheCut", -5, false},
    {"JustBeforeTheCut", -20, false},
};

class SignaturePosition
    : public CureTest,
      public ::testing::WithParamInterface<std::tuple<const Kind*, const Placement*>> {};

TEST_P(SignaturePosition, DecidesWhetherTheCureActs) {
    const auto& [kind, placement] = GetParam();
    Infected infected = kind->make();
    if (placement->fromCut) {
        samples::PlaceSignature(infected.bytes,
                                static_cast<std::size_t>(static_cast<std::ptrdiff_t>(infected.cut) +
                                                         *placement->fromCut),
                                kind->virus);
    }
    const std::string path = Write(kind->file, infected.bytes);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), g_virusNames[kind->virus]);

    Cure(row);

    if (placement->cures) {
        EXPECT_EQ(ReadFile(path).size(), infected.cut);
        ExpectOutcome(row, kStatusCured, 1, 0);
    } else {
        EXPECT_EQ(ReadFile(path), infected.bytes);
        ExpectNoOutcome(row, g_virusNames[kind->virus]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cures, SignaturePosition,
                         ::testing::Combine(::testing::Values(&kKinds[0], &kKinds[1], &kKinds[2]),
                                            ::testing::Values(&kPlacements[0], &kPlacements[1],
                                                              &kPlacements[2], &kPlacements[3])),
                         [](const auto& testInfo) {
                             return std::string(std::get<0>(testInfo.param)->name) +
                                    std::get<1>(testInfo.param)->name;
                         });

}  // namespace
}  // namespace cure_testing
