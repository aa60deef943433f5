// What the command line writes for each cure outcome it is told of.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_report.h"
#include "cli/console.h"
#include "engine/scan_file.h"
#include "scan/program_texts.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Sends the process's descriptor `fd` to `into`, which it takes over, until restored.
class Redirected {
  public:
    Redirected(int fd, int into) : fd_(fd), saved_(dup(fd)) {
        std::fflush(nullptr);
        dup2(into, fd);
        close(into);
    }
    ~Redirected() { Restore(); }
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;
    void Restore() {
        if (saved_ >= 0) {
            dup2(saved_, fd_);
            close(saved_);
            saved_ = -1;
        }
    }

  private:
    int fd_;
    int saved_;
};

// Sends the process's descriptor `fd` into a file until destroyed, then gives back its text.
class Captured {
  public:
    Captured(int fd, const std::string& file)
        : file_(file),
          redirected_(fd, open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
    std::string Text() {
        redirected_.Restore();
        const auto bytes = testing_support::ReadBytes(file_);
        return {bytes.begin(), bytes.end()};
    }

  private:
    std::string file_;
    Redirected redirected_;
};

TEST(CliReportTest, EachCureOutcomeIsALineOrANoticeAndSetsTheExitStatus) {
    const struct {
        const char* name;
        CureOutcome outcome;
        const char* notice;
        std::string out;  // after the row's own line
        std::string err;
        int exitStatus;
    } cases[] = {
        {"cured", CureOutcome::Cured, "", "/t/a.com\tВылечен\n", "", 1},
        {"deleted", CureOutcome::Deleted, "", "/t/a.com\tНеизлечим, удалён\n", "", 1},
        {"access error", CureOutcome::AccessError, "", "/t/a.com\tОшибка доступа, пропущен\n", "",
         1},
        {"unchanged, told why", CureOutcome::Unchanged, "Файл изменён после проверки", "",
         "talmoro-scan: Файл изменён после проверки\n", 1},
        {"unchanged, silent", CureOutcome::Unchanged, "", "", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string out;
        std::string err;
        int exitStatus = -1;
        auto row = std::make_shared<ResultRow>();
        row->path = "/t/a.com";
        row->result = RowResult::Infected(0);
        {
            Captured stdoutFile(STDOUT_FILENO, dir.str() + "/out");
            Captured stderrFile(STDERR_FILENO, dir.str() + "/err");
            Console console(false);
            CliReport report(console, LineChoice{});
            report.AddFileResult({0, row, 1, 1});
            report.SetItemStatus(row, c.outcome, c.notice);
            ASSERT_TRUE(console.Finish());
            exitStatus = report.ExitStatus();
            out = stdoutFile.Text();
            err = stderrFile.Text();
        }
        EXPECT_EQ(out, "/t/a.com\tCOM virus\n" + c.out);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(exitStatus, c.exitStatus);
        EXPECT_EQ(row->result, AfterCure(RowResult::Infected(0), c.outcome));
    }
}

// Sends the process's stderr to a terminal of its own (a raw one: bytes pass unchanged) until
// destroyed, then gives back what the terminal got.
class StderrOnTerminal {
  public:
    StderrOnTerminal() : redirected_(STDERR_FILENO, OpenTerminal(master_)) {}
    ~StderrOnTerminal() { close(master_); }
    std::string Shown() {
        // The terminal's last descriptor closes, so the reads end after its last byte.
        redirected_.Restore();
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

  private:
    // The terminal's side for the program; `master` receives the side that reads it.
    static int OpenTerminal(int& master) {
        termios raw{};
        cfmakeraw(&raw);
        int terminal = -1;
        if (openpty(&master, &terminal, nullptr, &raw, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
        }
        return terminal;
    }
    int master_ = -1;
    Redirected redirected_;
};

// A cure notice ends with the path of its file, and a name can hold anything a terminal
// obeys: there the notice is shown escaped as names on stdout are; into a file it stays as it
// is.
TEST(CliReportTest, NoticesOnATerminalShowTheNamesTheyHoldEscaped) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const std::string why = std::string(kTextFileChanged) + kTextCureCancelled + "/t/";
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"Cyrillic", "Отчёт.com", "Отчёт.com"},
        {"a title set", "\x1b]0;owned\x07.com", "\\033]0;owned\\a.com"},
        {"text hidden", "\x1b[8mhidden.com", "\\033[8mhidden.com"},
        {"right to left", "a\xE2\x80\xAEmoc.exe", "a\\342\\200\\256moc.exe"},
        {"isolates", "\xE2\x81\xA6x\xE2\x81\xA9.com", "\\342\\201\\246x\\342\\201\\251.com"},
        {"no UTF-8, a line break", "\xFF\n.com", "\\377\\n.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto row = std::make_shared<ResultRow>();
        row->path = "/t/" + c.name;
        row->result = RowResult::Infected(0);
        for (const bool terminal : {true, false}) {
            TempDir dir;
            std::string err;
            {
                std::optional<StderrOnTerminal> onTerminal;
                std::optional<Captured> inFile;
                if (terminal) {
                    onTerminal.emplace();
                } else {
                    inFile.emplace(STDERR_FILENO, dir.str() + "/err");
                }
                Console console(false);
                CliReport report(console, LineChoice{});
                report.SetItemStatus(row, CureOutcome::Unchanged, why + c.name);
                err = terminal ? onTerminal->Shown() : inFile->Text();
            }
            EXPECT_EQ(err, "talmoro-scan: " + why + (terminal ? c.shown : c.name) + "\n");
        }
    }
    std::setlocale(LC_CTYPE, "C");
}

// The exit status comes from the scan's finding as a value: a file it could not read gives 2
// when nothing was found infected.
TEST(CliReportTest, AFileThatCouldNotBeReadGivesExitStatusTwo) {
    TempDir dir;
    Captured stdoutFile(STDOUT_FILENO, dir.str() + "/out");
    Console console(false);
    CliReport report(console, LineChoice{});
    auto row = std::make_shared<ResultRow>();
    row->path = "/t/b.exe";
    row->result = RowResult::Unchecked({NotCheckedReason::IoError, EIO});
    report.AddFileResult({0, row, std::nullopt, 1});
    ASSERT_TRUE(console.Finish());
    EXPECT_EQ(report.ExitStatus(), 2);
    EXPECT_EQ(stdoutFile.Text(), "/t/b.exe\tОшибка доступа, пропущен\n");
}

}  // namespace
