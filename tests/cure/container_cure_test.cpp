// Files that hold other files are reported, never cured as programs: a disk image or an archive
// named on the command line, and an installer whose virus lies in a member of its archive.

#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "engine/signatures.h"
#include "platform/file_fault.h"
#include "samples/dos_samples.h"
#include "samples/pe_samples.h"
#include "samples/sample_bytes.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"
#include "tests/support/stored_zip.h"

namespace cure_testing {
namespace {

using testing_support::WithStoredZip;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

Bytes Of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A self-extracting installer: a clean program, then a stored ZIP archive of a text file and
// `infected`.
Bytes ZipInstaller(const Bytes& infected) {
    return WithStoredZip(samples::CleanProgram(600),
                         {{"README.TXT", samples::Filler(300)}, {"GAME.EXE", infected}});
}

class ContainerTest : public CureTest {
  protected:
    // Cures the file `name` holding `bytes`, and expects it left as it was, its row and the
    // counters unchanged, and one notice that gives `why`.
    void ExpectLeftAlone(const std::string& name, const Bytes& bytes, const std::string& why) {
        const std::string path = Write(name, bytes);
        const RowRef row = ScannedRow(path);
        const std::string virus = StatusOf(*row);
        ASSERT_GE(FindVirusByName(virus.c_str()), 0) << name;

        Cure(row);

        EXPECT_EQ(ReadFile(path), bytes) << name;
        ExpectNoOutcome(row, virus);
        ASSERT_FALSE(Notices().empty()) << name;
        EXPECT_EQ(Notices().back(), why + kTextCureCancelled + path);
    }
};

// One infected sample of each virus.
struct Infected {
    const char* name;
    std::function<Bytes()> bytes;
};

class EachVirusContained : public ContainerTest, public ::testing::WithParamInterface<Infected> {};

TEST_P(EachVirusContained, InAnInstallersArchiveIsLeftAlone) {
    ExpectLeftAlone("setup.exe", ZipInstaller(GetParam().bytes()), kTextInsideArchive);
}

// Named on the command line, any file is scanned (an archive's name too, where the scan does not
// look inside archives); only a program is cured.
TEST_P(EachVirusContained, InAFileNotNamedAsAProgramIsLeftAlone) {
    scan.archives = false;
    for (const char* name : {"FLOPPY.IMG", "cd.iso", "pack.zip", "prog.exe.bak"}) {
        ExpectLeftAlone(name, GetParam().bytes(), kTextNotAProgramName);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Viruses, EachVirusContained,
    ::testing::Values(
        Infected{"Com", [] { return samples::InfectedCom(samples::CleanProgram(900)); }},
        Infected{"Overwrite1", [] { return samples::OverwrittenProgram(1); }},
        Infected{"Overwrite2", [] { return samples::OverwrittenProgram(2); }},
        Infected{"Companion",
                 [] { return samples::CompanionInfected(samples::CleanProgram(80)).infected; }},
        Infected{
            "Parasitic",
            [] {
                return samples::InfectedMz(samples::MzProgram(1500, {1, 2, 3, 4}), {5, 6, 7, 8});
            }},
        Infected{"Win9x", [] { return samples::InfectedPe().bytes; }}),
    CaseName());

// A clean program with the start of an archive behind it, whose member is infected.
struct ArchiveCase {
    const char* name;
    std::string_view header;
};

class InstallerArchive : public ContainerTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(InstallerArchive, WithAnInfectedMemberIsLeftAlone) {
    const Bytes installer = Concat({samples::CleanProgram(700), Of(GetParam().header),
                                    samples::Filler(40), samples::OverwrittenProgram(2)});
    ExpectLeftAlone("INSTALL.EXE", installer, kTextInsideArchive);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(Kinds, InstallerArchive,
                         ::testing::Values(ArchiveCase{"Zip", "PK\x03\x04\x0A\x00"sv},
                                           ArchiveCase{"Rar4", "Rar!\x1A\x07\x00"sv},
                                           ArchiveCase{"Rar5", "Rar!\x1A\x07\x01\x00"sv},
                                           ArchiveCase{"SevenZip", "7z\xBC\xAF\x27\x1C\x00\x04"sv},
                                           ArchiveCase{"Cab", "MSCF\0\0\0\0\x10\x02\0\0"sv},
                                           // A member's header size and checksum, then its method.
                                           ArchiveCase{"LhaLh5", "\x2A\x5C-lh5-"sv},
                                           ArchiveCase{"LhaLh0", "\x24\x11-lh0-"sv},
                                           ArchiveCase{"LarcLzs", "\x24\x11-lzs-"sv}),
                         CaseName());

TEST_F(ContainerTest, HeaderCutByTheEndOfABlockIsFound) {
    // The file is read in blocks of 64 KiB; the header straddles the first boundary.
    const Bytes installer = Concat({samples::Filler(64 * 1024 - 2), Of("PK\x03\x04"),
                                    samples::Filler(100), samples::OverwrittenProgram(2)});
    ExpectLeftAlone("BIG.EXE", installer, kTextInsideArchive);
}

// What looks like an archive without lying before the virus is no reason to leave the file.
struct NotContainedCase {
    const char* name;
    std::function<Bytes()> bytes;
};

class NotContained : public CureTest, public ::testing::WithParamInterface<NotContainedCase> {};

TEST_P(NotContained, IsCuredAsAProgram) {
    const std::string path = Write("GAME.EXE", GetParam().bytes());
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), "Overwrite 2");

    Cure(row);

    EXPECT_FALSE(EntryExists(path));
    ExpectOutcome(row, kStatusDeleted, 0, 1);
    EXPECT_TRUE(Notices().empty());
}

// The overwritten program holds its signature at offset 16.
Bytes OverwrittenWith(std::size_t at, std::string_view bytes) {
    Bytes program = samples::OverwrittenProgram(2);
    std::copy(bytes.begin(), bytes.end(), program.begin() + static_cast<std::ptrdiff_t>(at));
    return program;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotContained,
    ::testing::Values(NotContainedCase{"ArchiveBehindTheSignature",
                                       [] {
                                           return WithStoredZip(
                                               samples::OverwrittenProgram(2),
                                               {{"DATA.TXT", samples::Filler(200)}});
                                       }},
                      // No room for an LHA member's size and checksum before it.
                      NotContainedCase{"LhaMethodAtTheStart",
                                       [] { return OverwrittenWith(0, "-lh5-"); }},
                      NotContainedCase{"NoLhaMethod", [] { return OverwrittenWith(4, "-lh!-"); }}),
    CaseName());

TEST_F(ContainerTest, FileThatCannotBeReadForTheCheckIsLeftAlone) {
    const Bytes bytes = samples::OverwrittenProgram(2);
    const std::string path = Write("calc.exe", bytes);
    const RowRef row = ScannedRow(path);
    // The cure's first read finds the signature; the second is the check's.
    platform::SetFileFaultForTesting(FailNth(platform::FileOp::Read, 2));

    Cure(row);

    EXPECT_EQ(ReadFile(path), bytes);
    ExpectNoOutcome(row, "Overwrite 2");
    EXPECT_EQ(Notices(), std::vector<std::string>{std::string(kTextNotChecked) + ": " +
                                                  std::strerror(EIO) + kTextCureCancelled + path});
}

}  // namespace
}  // namespace cure_testing
