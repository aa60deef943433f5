// A cure cut short after any one of its changes (a crash, a kill, a power loss once each step is
// on disk) must leave the infected file, a file that the next cure restores exactly, or the
// cured program: never a half-cured file that scans clean or that a second cure damages. Each
// case is cut after every change in turn, then scanned and, if still infected, cured again;
// the outcome must equal that of a cure never cut short.

#include <climits>
#include <filesystem>
#include <functional>
#include <ostream>

#include "engine/scan_file.h"
#include "platform/file_fault.h"
#include "samples/dos_samples.h"
#include "samples/pe_samples.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

struct CrashCase {
    std::string name;
    const char* file;
    std::function<Bytes()> infected;
    std::function<Bytes()> ovl;  // the companion's OVL file, beside the infected one

    friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }
};

class CutShortCure : public CureTest {
  protected:
    // Cures the file at `path`, letting at most `changes` changes through; the number made.
    int CureCutAfter(const std::string& path, int changes) {
        const RowRef row = ScannedRow(path);
        auto changed = std::make_shared<int>(0);
        platform::SetFileFaultForTesting(StopAfterChanges(changes, changed));
        Cure(row);
        platform::SetFileFaultForTesting(nullptr);
        // A cure cut short says "Вылечен" only once the program is in place (a companion's
        // OVL file may then still be there).
        if (changes < INT_MAX && StatusOf(*row) == kStatusCured) {
            EXPECT_EQ(ScanFile(path), SCAN_CLEAN) << "cut after " << changes;
        }
        return *changed;
    }
};

class CrashOrder : public CutShortCure, public ::testing::WithParamInterface<CrashCase> {
  protected:
    // The case's files in their own folder; the infected file's path.
    std::string WriteCase(const std::string& folder) const {
        if (GetParam().ovl) {
            Write(folder + "/" + OvlName(), GetParam().ovl());
        }
        return Write(folder + "/" + GetParam().file, GetParam().infected());
    }
    std::string OvlName() const {
        const std::string file = GetParam().file;
        return file.substr(0, file.size() - 3) + "OVL";
    }
    int VirusIndex() const {
        return ScanFile(Write("probe/" + std::string(GetParam().file), GetParam().infected()));
    }
};

TEST_P(CrashOrder, CutAfterAnyChangeTheNextCureEndsAsOneCureDoes) {
    const std::string reference = WriteCase("whole");
    const int changes = CureCutAfter(reference, INT_MAX);
    ASSERT_GT(changes, 0);
    const Bytes cured = ReadFile(reference);
    ASSERT_EQ(ScanFile(reference), SCAN_CLEAN);

    const int virus = VirusIndex();
    for (int cut = 0; cut < changes; ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(changes));
        const std::string folder = "cut" + std::to_string(cut);
        const std::string path = WriteCase(folder);
        ASSERT_EQ(CureCutAfter(path, cut), cut);

        const int now = ScanFile(path);
        if (now >= 0) {
            ASSERT_EQ(now, virus);
            const RowRef again = ScannedRow(path);
            Cure(again);
            EXPECT_EQ(StatusOf(*again), kStatusCured);
        }
        EXPECT_EQ(ReadFile(path), cured);
        if (GetParam().ovl) {
            // The OVL file is never written: gone, or still as it was.
            const std::string ovl = tree.str() + "/" + folder + "/" + OvlName();
            if (EntryExists(ovl)) {
                EXPECT_EQ(ReadFile(ovl), GetParam().ovl());
            }
        }
    }
}

const samples::MzEntry kEntry{0x1234, 0x0056, 0x0FFE, 0x00A0};

INSTANTIATE_TEST_SUITE_P(
    Cures, CrashOrder,
    ::testing::Values(
        CrashCase{"Com", "GAME.COM",
                  [] { return samples::InfectedCom(samples::CleanProgram(1000)); }, nullptr},
        CrashCase{"ComBodyAtOffset1", "ONE.COM",
                  [] {
                      return samples::InfectedCom(samples::CleanProgram(1), {0x41, 0x42, 0x43});
                  },
                  nullptr},
        CrashCase{"Parasitic", "SETUP.EXE",
                  [] { return samples::InfectedMz(samples::MzProgram(1000, kEntry), kEntry); },
                  nullptr},
        CrashCase{"Win9x", "VIEWER.EXE", [] { return samples::InfectedPe().bytes; }, nullptr},
        CrashCase{"Win9xWithBytesBehind", "TAIL.EXE",
                  [] { return samples::InfectedPe({.sections = 2, .trailing = 300}).bytes; },
                  nullptr},
        CrashCase{"Companion", "PROG.EXE",
                  [] { return samples::CompanionInfected(samples::CleanProgram(70000)).infected; },
                  [] { return samples::CompanionInfected(samples::CleanProgram(70000)).ovl; }}),
    CaseName());

// A PE cure cut short leaves its note at the end of the file until the cut. If a bit of it then
// flips (any bit of any of its bytes, after any change before the cut), the next cure must not
// take the note for none: it would find the virus's section dropped from the table already and
// cut off the last clean section instead. It finishes exactly, or leaves the file and says why.
class DamagedPeNote : public CutShortCure, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedPeNote, NeverHasTheNextCureCutElsewhere) {
    constexpr std::size_t kNoteSize = 34;
    const Bytes infected = samples::InfectedPe().bytes;
    const std::string reference = Write("whole/VIEWER.EXE", infected);
    const int changes = CureCutAfter(reference, INT_MAX);
    const Bytes cured = ReadFile(reference);
    ASSERT_EQ(ScanFile(reference), SCAN_CLEAN);

    const std::size_t flipAt = infected.size() + static_cast<std::size_t>(GetParam());
    // The note is the first change and the cut the last.
    for (int cut = 1; cut < changes; ++cut) {
        const std::string folder = "cut" + std::to_string(cut);
        const std::string crashed = Write(folder + "/VIEWER.EXE", infected);
        ASSERT_EQ(CureCutAfter(crashed, cut), cut);
        const Bytes noted = ReadFile(crashed);
        ASSERT_EQ(noted.size(), infected.size() + kNoteSize);

        for (int bit = 0; bit < 8; ++bit) {
            Bytes damaged = noted;
            damaged[flipAt] ^= static_cast<std::uint8_t>(1 << bit);
            const std::string path = Write(folder + "/BIT" + std::to_string(bit) + ".EXE", damaged);
            const RowRef row = ScannedRow(path);
            ASSERT_EQ(StatusOf(*row), "Windows 9x-virus");

            Cure(row);

            const Bytes after = ReadFile(path);
            if (after == cured) {
                EXPECT_EQ(StatusOf(*row), kStatusCured);
                continue;
            }
            EXPECT_EQ(after, damaged) << "cut after " << cut << ", bit " << bit;
            EXPECT_EQ(StatusOf(*row), "Windows 9x-virus");
            const std::vector<std::string> notices = Notices();
            ASSERT_FALSE(notices.empty()) << "cut after " << cut << ", bit " << bit;
            EXPECT_EQ(notices.back(), std::string(kTextPeNoteDamaged) + kTextCureCancelled + path);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachNoteByte, DamagedPeNote, ::testing::Range(0, 34));

}  // namespace
}  // namespace cure_testing
