// A deletion ending moves the file into the quarantine with a record of where it was, and the
// quarantine gives it back, never over another file. A move cut short anywhere leaves the file
// in its place or in the quarantine, never neither.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <ostream>

#include "cure/quarantine.h"
#include "platform/file_fault.h"
#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

// Uses lstat, so a symbolic link reports its own mode. The mask drops the file type and keeps
// permission, setuid, setgid and sticky bits: 0100755 gives 0755. A missing file fails the
// expectation and yields 0 from the zeroed struct.
std::uint32_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Fails the first rename as one across file systems does; the rest go ahead.
platform::FileFault RenameAcrossFileSystems() {
    // Shared, so that every copy of the returned callable sees the one flag and the failure
    // happens once in all.
    auto renamed = std::make_shared<bool>(false);
    return [renamed](platform::FileOp op) {
        if (op == platform::FileOp::Rename && !*renamed) {
            *renamed = true;
            return EXDEV;
        }
        return 0;
    };
}

// Points the cure at a quarantine inside the test's own tree. SetUp fills the setting before each
// test body, so a test can still clear it.
class QuarantineTest : public CureTest {
  protected:
    void SetUp() override { scan.quarantine = store; }

    // A listing that fails is reported here and becomes an empty list, so callers that need a
    // record assert the size first or use at(0), which throws when there is none.
    std::vector<QuarantineRecord> Records() const {
        const auto records = ListQuarantine(store);
        EXPECT_TRUE(records.has_value());
        return records.value_or(std::vector<QuarantineRecord>{});
    }
    std::string StoredPath(const QuarantineRecord& record) const {
        return store + "/" + record.id + ".bin";
    }
    // Writes an incurable file, scans it and cures it: the file's path.
    std::string QuarantineOne(const std::string& relative, const Bytes& bytes,
                              platform::FileFault fault = nullptr) {
        const std::string path = Write(relative, bytes);
        const RowRef row = ScannedRow(path);
        // Set after the scan, so only the cure meets the fault, and cleared before returning so
        // that the caller's own checks run undisturbed.
        platform::SetFileFaultForTesting(std::move(fault));
        Cure(row);
        platform::SetFileFaultForTesting(nullptr);
        return path;
    }
    // The one record is the file of `path` as it was, stored so that it cannot run.
    void ExpectHeld(const std::string& path, const Bytes& bytes, const std::string& virus) {
        const auto records = Records();
        // Guards the index below. A failed assertion leaves only this helper; the calling test
        // goes on.
        ASSERT_EQ(records.size(), 1u);
        const QuarantineRecord& record = records[0];
        EXPECT_TRUE(record.stored);
        EXPECT_EQ(record.path, path);
        EXPECT_EQ(record.virus, virus);
        EXPECT_EQ(record.size, static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(ReadFile(StoredPath(record)), bytes);
        // No execute bit for owner, group or others: 0644 & 0111 is 0, while 0755 & 0111 is 0111
        // and would fail.
        EXPECT_EQ(ModeOf(StoredPath(record)) & 0111, 0u);
        for (const std::string& name : testing_support::Listing(store)) {
            EXPECT_FALSE(name.ends_with(".exe") || name.ends_with(".com") ||
                         name.ends_with(".EXE") || name.ends_with(".COM"))
                << name;
        }
        EXPECT_EQ(ModeOf(store), 0700u);
    }

    // The base class is built first, so tree is ready here. The space in the folder name puts such
    // paths to use in every test.
    std::string store = tree.str() + "/user data/quarantine";
};

// One infected file that ends in deletion; virus is both the status expected from the scan and the
// name expected in the record.
struct EndingCase {
    const char* name;
    const char* file;
    Bytes bytes;
    const char* virus;
};

class QuarantinedEnding : public QuarantineTest,
                          public ::testing::WithParamInterface<EndingCase> {};

TEST_P(QuarantinedEnding, MovesTheFileWithItsRecordAndCountsItDeleted) {
    const EndingCase& c = GetParam();
    const std::string path = Write(c.file, c.bytes);
    const RowRef row = ScannedRow(path);
    // The cure must start from a row found infected, or the checks after it would prove nothing.
    ASSERT_EQ(StatusOf(*row), c.virus);

    Cure(row);

    EXPECT_FALSE(EntryExists(path));
    ExpectOutcome(row, kStatusDeleted, 0, 1);
    ExpectHeld(path, c.bytes, c.virus);
}

// No OVL file is written beside PROG.EXE, so there is no program to put back and the companion
// case ends in deletion too.
INSTANTIATE_TEST_SUITE_P(
    Endings, QuarantinedEnding,
    ::testing::Values(
        EndingCase{"Overwrite", "EDIT.COM", samples::OverwrittenProgram(1), "Overwrite 1"},
        EndingCase{"CompanionWithoutOvl", "PROG.EXE", samples::CompanionInfected({}).infected,
                   "Companion"},
        EndingCase{"ParasiticBelowItsSize", "setup.exe", samples::InfectedMz({}, {}), "Parasitic"}),
    CaseName());

TEST_F(QuarantineTest, CopiesAcrossFileSystemsThenRemovesTheOriginal) {
    const Bytes bytes = samples::OverwrittenProgram(2);
    const std::string path = QuarantineOne("calc.exe", bytes, RenameAcrossFileSystems());

    EXPECT_FALSE(EntryExists(path));
    ExpectHeld(path, bytes, "Overwrite 2");
}

// A rename would take the other names' mode away along with it.
TEST_F(QuarantineTest, AFileWithAnotherNameIsCopiedAndTheOtherNameKept) {
    const Bytes bytes = samples::OverwrittenProgram(1);
    const std::string path = Write("EDIT.COM", bytes);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    const std::string other = tree.str() + "/OTHER.COM";
    // Both names now share one inode, and so one mode. The stored file must have no execute bits
    // while OTHER.COM stays 0755, which can hold together only if the stored file is a separate
    // copy.
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    Cure(ScannedRow(path));

    EXPECT_FALSE(EntryExists(path));
    ExpectHeld(path, bytes, "Overwrite 1");
    EXPECT_EQ(ReadFile(other), bytes);
    EXPECT_EQ(ModeOf(other), 0755u);
}

// Another file put in its place just before the rename is the one renamed: it goes back, and
// nothing is held or counted.
TEST_F(QuarantineTest, AFileSwappedInAtTheLastMomentIsPutBack) {
    const std::string path = Write("EDIT.COM", samples::OverwrittenProgram(1));
    const RowRef row = ScannedRow(path);
    const Bytes other = {'o', 't', 'h', 'e', 'r'};
    auto swapped = std::make_shared<bool>(false);
    platform::SetFileFaultForTesting([&, swapped](platform::FileOp op) {
        // The flag goes up before the swap, so a later rename, such as the one that puts the file
        // back, passes without a second swap.
        if (op == platform::FileOp::Rename && !*swapped) {
            *swapped = true;
            std::filesystem::rename(Write("swap", other), path);
        }
        return 0;
    });

    Cure(row);

    EXPECT_TRUE(*swapped);
    EXPECT_EQ(ReadFile(path), other);
    // The row keeps the status from the scan, since the infected file was not what the cure moved.
    ExpectNoOutcome(row, "Overwrite 1");
    EXPECT_TRUE(Records().empty());
}

TEST_F(QuarantineTest, ARecordKeepsAnyBytesOfThePath) {
    // A byte that is not valid UTF-8, a newline and a tab: a text record has to keep them apart
    // from its own layout.
    const std::string path = QuarantineOne("odd\xff\n\tname.com", samples::OverwrittenProgram(1));

    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].path, path);
}

TEST_F(QuarantineTest, WithoutAQuarantineTheFileIsRemovedForGood) {
    // With no quarantine set, the deletion removes the file directly and must not create the store
    // folder.
    scan.quarantine.reset();
    const std::string path = QuarantineOne("EDIT.COM", samples::OverwrittenProgram(1));

    EXPECT_FALSE(EntryExists(path));
    EXPECT_FALSE(EntryExists(store));
}

// A folder cannot be created below a regular file, so the move fails early. The cure must then
// report an access error and count nothing, not fall back to removing the file for good.
TEST_F(QuarantineTest, AQuarantineThatCannotBeMadeLeavesTheFileInPlace) {
    Write("user data", Bytes{1});  // a file where the folder should be
    const Bytes bytes = samples::OverwrittenProgram(1);
    const std::string path = Write("EDIT.COM", bytes);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path), bytes);
    ExpectOutcome(row, kStatusAccessError, 0, 0);
}

TEST_F(QuarantineTest, RestorePutsTheFileBackWithItsModeAndDropsTheRecord) {
    const Bytes bytes = samples::OverwrittenProgram(1);
    const std::string path = Write("EDIT.COM", bytes);
    // An uncommon mode, so that neither a default such as 0644 nor the stored file's mode without
    // execute bits could pass for the restored one.
    ASSERT_EQ(chmod(path.c_str(), 0751), 0);
    Cure(ScannedRow(path));
    ASSERT_FALSE(EntryExists(path));

    EXPECT_EQ(RestoreFromQuarantine(store, Records().at(0)), RestoreResult::Restored);

    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(ModeOf(path), 0751u);
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(testing_support::Listing(store).empty());
}

TEST_F(QuarantineTest, RestoreCopiesAcrossFileSystems) {
    const Bytes bytes = samples::OverwrittenProgram(1);
    const std::string path = QuarantineOne("EDIT.COM", bytes);
    // Set only now, so the first rename to fail belongs to the restore and not to the move into
    // the quarantine.
    platform::SetFileFaultForTesting(RenameAcrossFileSystems());

    EXPECT_EQ(RestoreFromQuarantine(store, Records().at(0)), RestoreResult::Restored);

    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_TRUE(testing_support::Listing(store).empty());
}

TEST_F(QuarantineTest, RestoreNeverReplacesWhatIsThere) {
    const Bytes bytes = samples::OverwrittenProgram(1);
    const std::string path = QuarantineOne("EDIT.COM", bytes);
    const Bytes newer = {'n', 'e', 'w'};
    Write("EDIT.COM", newer);

    // Each refusal must leave the stored file whole, as the second pass restores the same record.
    // The fault is built anew for its pass because it fails only one rename.
    for (const bool acrossFileSystems : {false, true}) {
        SCOPED_TRACE(acrossFileSystems ? "by copy" : "by rename");
        platform::SetFileFaultForTesting(acrossFileSystems ? RenameAcrossFileSystems() : nullptr);
        EXPECT_EQ(RestoreFromQuarantine(store, Records().at(0)), RestoreResult::Occupied);
        EXPECT_EQ(ReadFile(path), newer);
        EXPECT_EQ(ReadFile(StoredPath(Records().at(0))), bytes);
    }
}

TEST_F(QuarantineTest, RestoreIntoAFolderThatIsGoneIsRefused) {
    const std::string path = QuarantineOne("old/EDIT.COM", samples::OverwrittenProgram(1));
    // This removes only an empty folder, which it is once the cure has taken its single file.
    std::filesystem::remove(tree.path() / "old");

    EXPECT_EQ(RestoreFromQuarantine(store, Records().at(0)), RestoreResult::FolderGone);
    EXPECT_TRUE(Records().at(0).stored);
}

TEST_F(QuarantineTest, APathFindsItsNewestRecordAndAnIdItsOwn) {
    const std::string path = QuarantineOne("EDIT.COM", samples::OverwrittenProgram(1));
    // The first cure freed the name, so the same path can be held twice; the different viruses
    // tell the two records apart.
    QuarantineOne("EDIT.COM", samples::OverwrittenProgram(2));
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);

    // The result points into the vector passed in, so records must outlive it; the address
    // comparison below relies on this.
    const QuarantineRecord* byPath = FindInQuarantine(records, path);
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(byPath->virus, "Overwrite 2");
    EXPECT_EQ(FindInQuarantine(records, records[0].id), &records[0]);
    EXPECT_EQ(FindInQuarantine(records, path + "x"), nullptr);
}

TEST_F(QuarantineTest, PurgeRemovesEverything) {
    QuarantineOne("a.com", samples::OverwrittenProgram(1));
    QuarantineOne("b.com", samples::OverwrittenProgram(1));

    EXPECT_EQ(PurgeQuarantine(store), 2u);
    EXPECT_TRUE(testing_support::Listing(store).empty());
    // A folder that does not exist counts as an empty quarantine: zero removed, not a failure.
    EXPECT_EQ(PurgeQuarantine(tree.str() + "/never made"), 0u);
}

TEST(QuarantineRecordText, ReadsBackWhatWasWrittenAndNothingCutShort) {
    QuarantineRecord record;
    // The explicit length carries the path past its embedded NUL; built from a plain C string it
    // would end after "/a".
    record.path = std::string("/a\0b\xfe\n/c.exe", 13);
    // Above 2^53, so a round trip through a double would lose digits; the second file number below
    // likewise exceeds 32 bits, and the mode includes the setuid bit.
    record.time = 1765900000123456789;
    record.virus = "Overwrite 1";
    record.file = {2049, 123456789012};
    record.size = 815;
    record.modified = 1000;
    record.mode = 04755;
    const std::string text = FormatRecord(record);

    const auto back = ParseRecord(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->path, record.path);
    EXPECT_EQ(back->time, record.time);
    EXPECT_EQ(back->virus, record.virus);
    EXPECT_EQ(back->file, record.file);
    EXPECT_EQ(back->size, record.size);
    EXPECT_EQ(back->modified, record.modified);
    EXPECT_EQ(back->mode, record.mode);
    // Tries every proper prefix, from the empty text to one byte short, so a half-written record
    // is never taken for a whole one.
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        EXPECT_FALSE(ParseRecord(text.substr(0, cut)).has_value()) << "cut at " << cut;
    }
}

// Cut after each change of a move in turn, as by a crash: the file is in its place as it was,
// or held in the quarantine with its record; a listing copes with what is left, the file in
// its place can be cured again, and a purge clears the rest.
class QuarantineCrash : public QuarantineTest, public ::testing::WithParamInterface<bool> {
  protected:
    // Cures the file, letting `changes` changes through: the number made.
    int CureCutAfter(const std::string& path, int changes) {
        const RowRef row = ScannedRow(path);
        auto changed = std::make_shared<int>(0);
        const platform::FileFault stop = StopAfterChanges(changes, changed);
        const platform::FileFault across = RenameAcrossFileSystems();
        const bool copy = GetParam();
        platform::SetFileFaultForTesting([=](platform::FileOp op) {
            // The cut is asked first: once it has come it overrides everything, and it also sees
            // the rename that is then failed to force a copy.
            if (const int error = stop(op); error != 0) {
                return error;
            }
            return copy ? across(op) : 0;
        });
        Cure(row);
        platform::SetFileFaultForTesting(nullptr);
        return *changed;
    }
};

TEST_P(QuarantineCrash, CutAfterAnyChangeTheFileIsInPlaceOrHeld) {
    const Bytes bytes = samples::OverwrittenProgram(1);
    // A run without a cut measures how many changes a full move makes. The purge below empties the
    // store again for the loop.
    const int changes = CureCutAfter(Write("whole/EDIT.COM", bytes), INT_MAX);
    ASSERT_GT(changes, 2);
    ASSERT_EQ(PurgeQuarantine(store), 1u);

    // With 5 changes the cuts are 0 to 4; a cut at 5 would be the full run already made. Each pass
    // has its own folder.
    for (int cut = 0; cut < changes; ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(changes));
        const std::string path = Write("cut" + std::to_string(cut) + "/EDIT.COM", bytes);
        CureCutAfter(path, cut);

        const auto records = Records();
        std::size_t held = 0;
        for (const QuarantineRecord& record : records) {
            // A cut can leave a record whose file never arrived. Such a record is allowed but does
            // not count as held.
            if (record.stored) {
                EXPECT_EQ(record.path, path);
                EXPECT_EQ(ReadFile(StoredPath(record)), bytes);
                ++held;
            }
        }
        EXPECT_LE(held, 1u);
        // Being in place and held at once is accepted, as when a copy is cut before the original
        // is removed. Only neither is a failure.
        if (EntryExists(path)) {
            EXPECT_EQ(ReadFile(path), bytes);
            if (held == 0) {
                Cure(ScannedRow(path));
                EXPECT_FALSE(EntryExists(path));
            }
        } else {
            EXPECT_EQ(held, 1u) << "the file is neither in its place nor held";
        }
        // The count depends on the cut, so only success is checked. Emptying the store also keeps
        // this pass's records out of the next one.
        EXPECT_TRUE(PurgeQuarantine(store).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, QuarantineCrash, ::testing::Values(false, true),
                         [](const auto& testInfo) {
                             return testInfo.param ? "ByCopy" : "ByRename";
                         });

}  // namespace
}  // namespace cure_testing
