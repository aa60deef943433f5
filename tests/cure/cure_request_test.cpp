#include <algorithm>
#include <memory>

#include "cure/cure_request.h"
#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "scan/scan_run.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"
#include "tests/support/stored_zip.h"

namespace cure_testing {
namespace {

// The question as the recording window writes it down: the first line, the file, and the
// outcome line where there is one.
std::string Question(const std::string& path, const std::string& outcome = {}) {
    return "ask Сообщение Файл заражен вирусом для попытки вылечить его нажмите OK.\nФайл: " +
           path + (outcome.empty() ? "" : "\n" + outcome) + " !";
}

class CureRequest : public CureTest {
  protected:
    // An infected COM program, appended to the list.
    RowRef InfectedRow() {
        const RowRef row = ScannedRow(Write("GAME.COM", infected));
        EXPECT_EQ(StatusOf(*row), "COM virus");
        return row;
    }
    std::vector<std::string> CallsSince(std::size_t from) const {
        const auto calls = window.Calls();
        return {calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end()};
    }

    const Bytes host = samples::CleanProgram(1200);
    const Bytes infected = samples::InfectedCom(host);
};

class FinalStatus : public CureRequest, public ::testing::WithParamInterface<RowResult> {};

TEST_P(FinalStatus, EndsTheRequestWithoutAQuestion) {
    const RowRef row = InfectedRow();
    row->result = GetParam();
    window.MarkRow(row->index);
    const std::size_t before = window.Calls().size();

    OnDblclkResults(scan);

    EXPECT_TRUE(CallsSince(before).empty());
    EXPECT_EQ(row->result, GetParam());
    EXPECT_EQ(ReadFile(row->path), infected);
}

INSTANTIATE_TEST_SUITE_P(Statuses, FinalStatus,
                         ::testing::Values(RowResult{}, RowResult::Unchecked({}),
                                           RowResult{RowOutcome::CureFailed, 0, {}},
                                           RowResult{RowOutcome::Deleted, 0, {}},
                                           RowResult{RowOutcome::Cured, 0, {}}));

// A member of an archive has no cure: no question, a notice, the archive as it was, and the
// row keeps its virus.
TEST_F(CureRequest, AMemberOfAnArchiveIsLeftAloneWithANotice) {
    const std::string zip =
        Write("GAMES.ZIP", testing_support::WithStoredZip({}, {{"GAME/GAME.COM", infected}}));
    const Bytes before = ReadFile(zip);
    const RowRef row = ScannedRow(zip);
    ASSERT_EQ(StatusOf(*row), "COM virus");
    window.MarkRow(row->index);
    const std::size_t calls = window.Calls().size();

    OnDblclkResults(scan);
    Cure(row);

    const std::string notice =
        "notice " + std::string(kTextMemberOfArchive) + zip + "//GAME/GAME.COM";
    const std::string unchanged = "unchanged " + std::to_string(row->index);
    EXPECT_EQ(CallsSince(calls), (std::vector<std::string>{unchanged, notice, unchanged, notice}));
    EXPECT_EQ(StatusOf(*row), "COM virus");
    EXPECT_EQ(ReadFile(zip), before);
}

TEST_F(CureRequest, NoMarkedRowAsksNothing) {
    const RowRef row = InfectedRow();
    const std::size_t before = window.Calls().size();
    for (const std::optional<std::uint32_t> mark :
         {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{7}}) {
        window.MarkRow(mark);
        OnDblclkResults(scan);
    }
    EXPECT_TRUE(CallsSince(before).empty());
    EXPECT_EQ(ReadFile(row->path), infected);
}

TEST_F(CureRequest, CancelChangesNothing) {
    const RowRef row = InfectedRow();
    window.MarkRow(row->index);
    window.QueueAnswer(false);
    const std::size_t before = window.Calls().size();

    OnDblclkResults(scan);

    EXPECT_EQ(CallsSince(before), std::vector<std::string>{Question(row->path)});
    EXPECT_EQ(ReadFile(row->path), infected);
    ExpectNoOutcome(row, "COM virus");
}

// The question names the file, and says where it goes when its cure can only delete it: into
// the quarantine when there is one, away for good when not. Only the overwriting viruses, a
// companion without its program beside it and a parasite no larger than its body are cured
// that way.
struct OutcomeCase {
    const char* virus;
    const char* name;
    const char* besideIt;  // another file in the same folder, or null
    bool deletes;
    std::size_t size = 0;  // the file's bytes: the infected sample for 0
};

class QuestionOutcome : public CureRequest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(QuestionOutcome, SaysWhatOkDoes) {
    const OutcomeCase& c = GetParam();
    const std::string folder = std::string(c.virus) + "/";
    if (c.besideIt != nullptr) {
        Write(folder + c.besideIt, host);
    }
    const Bytes content = c.size == 0 ? infected : Bytes(c.size, 0x90);
    const RowRef row = ScannedRow(Write(folder + c.name, content));
    row->result = ResultShownAs(c.virus);
    window.MarkRow(row->index);
    for (const bool withQuarantine : {true, false}) {
        SCOPED_TRACE(withQuarantine);
        scan.quarantine.reset();
        if (withQuarantine) {
            scan.quarantine = tree.str() + "/карантин";
        }
        const std::string outcome =
            !c.deletes ? std::string()
            : withQuarantine
                ? "Программу из этого файла не восстановить: после OK он будет перемещён в "
                  "карантин " +
                      *scan.quarantine
                : std::string(
                      "Программу из этого файла не восстановить: после OK он будет "
                      "удалён.");
        window.QueueAnswer(false);
        const std::size_t before = window.Calls().size();

        OnDblclkResults(scan);

        EXPECT_EQ(CallsSince(before), std::vector<std::string>{Question(row->path, outcome)});
        EXPECT_EQ(ReadFile(row->path), content);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Viruses, QuestionOutcome,
    ::testing::Values(OutcomeCase{"COM virus", "GAME.COM", nullptr, false},
                      OutcomeCase{"Overwrite 1", "GAME.COM", nullptr, true},
                      OutcomeCase{"Overwrite 2", "GAME.EXE", nullptr, true},
                      OutcomeCase{"Companion", "GAME.COM", "GAME.OVL", true},
                      OutcomeCase{"Companion", "GAME.EXE", nullptr, true},
                      OutcomeCase{"Companion", "GAME.EXE", "game.ovl", false},
                      OutcomeCase{"Parasitic", "GAME.EXE", nullptr, false},
                      OutcomeCase{"Parasitic", "GAME.EXE", nullptr, true, 815},
                      OutcomeCase{"Parasitic", "GAME.EXE", nullptr, false, 816},
                      OutcomeCase{"Windows 9x-virus", "GAME.EXE", nullptr, false}));

TEST_F(CureRequest, OkCuresTheMarkedRowsFile) {
    ScannedRow(Write("clean.exe", samples::CleanProgram(100)));
    const RowRef row = InfectedRow();
    window.MarkRow(row->index);
    window.QueueAnswer(true);
    const std::size_t before = window.Calls().size();

    OnDblclkResults(scan);

    EXPECT_EQ(CallsSince(before),
              (std::vector<std::string>{Question(row->path), "status 1 Вылечен", "int 1006 1"}));
    EXPECT_EQ(ReadFile(row->path), host);
    ExpectOutcome(row, kStatusCured, 1, 0);

    // Cured: a further double click on it asks nothing.
    OnDblclkResults(scan);
    EXPECT_EQ(window.Calls().size(), before + 3);
}

TEST_F(CureRequest, KeepsToTheRowAskedAboutWhileTheScanGoesOn) {
    const RowRef row = InfectedRow();
    window.MarkRow(row->index);
    // While the question is up, the worker lists another infected file and the mark moves.
    RowRef later;
    window.OnQuestion([&] {
        later = ScannedRow(Write("other/GAME.COM", infected));
        window.MarkRow(later->index);
    });

    OnDblclkResults(scan);

    EXPECT_EQ(StatusOf(*row), kStatusCured);
    EXPECT_EQ(ReadFile(row->path), host);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(StatusOf(*later), "COM virus");
    EXPECT_EQ(ReadFile(later->path), infected);
}

TEST_F(CureRequest, UsesThePathsOwnBytes) {
    // A name in another encoding than the window's: the cure must reach it byte for byte.
    const std::string path = Write("\xC8\xC3\xD0\xC0.COM", infected);
    const RowRef row = ScannedRow(path);
    window.MarkRow(row->index);

    OnDblclkResults(scan);

    EXPECT_EQ(ReadFile(path), host);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

}  // namespace
}  // namespace cure_testing
