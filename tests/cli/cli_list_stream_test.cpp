// talmoro-scan --files-from on a list that is still being written: each path is scanned as it
// arrives, memory does not grow with the list, and a stop ends the wait for it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/scanner_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace cli_testing;
using testing_support::TempDir;

// A scan whose list comes through a pipe the test writes, and whose stdout the test reads as it
// comes.
class FedScan {
  public:
    explicit FedScan(const std::vector<std::string>& args) {
        int list[2];
        int out[2];
        if (pipe2(list, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        child_ = StartScanner(args, list[0], out[1], outputs_.str());
        close(list[0]);
        close(out[1]);
        listEnd_ = list[1];
        outEnd_ = out[0];
    }
    FedScan(const FedScan&) = delete;
    FedScan& operator=(const FedScan&) = delete;

    ~FedScan() {
        EndList();
        // Only ever the one child: a pid of -1 would name every process there is.
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        close(outEnd_);
    }

    void Feed(const std::string& text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t written = write(listEnd_, text.data() + done, text.size() - done);
            if (written <= 0) {
                ADD_FAILURE() << "the scan took no more of its list";
                return;
            }
            done += static_cast<std::size_t>(written);
        }
    }

    void EndList() {
        if (listEnd_ >= 0) {
            close(listEnd_);
            listEnd_ = -1;
        }
    }

    void Signal(int signal) {
        if (child_ > 0) {
            kill(child_, signal);
        }
    }

    // Reads stdout until `awaited` has come. A scan that holds its rows back until the list
    // ends never sends it: after a minute of silence that is a failure rather than a hang.
    bool ReadUntil(const std::string& awaited) {
        char buffer[4096];
        while (out_.find(awaited) == std::string::npos) {
            pollfd watched{outEnd_, POLLIN, 0};
            if (poll(&watched, 1, 60'000) != 1) {
                ADD_FAILURE() << "no output for a minute; awaited: " << awaited;
                return false;
            }
            const ssize_t got = read(outEnd_, buffer, sizeof buffer);
            if (got <= 0) {
                ADD_FAILURE() << "the output ended before the awaited line: " << out_;
                return false;
            }
            out_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    // Ends the list, reads the rest of stdout and waits for the exit. `peakKb`, when given,
    // receives the largest resident size the scan had.
    Outcome Finish(long* peakKb = nullptr) {
        EndList();
        out_ += ReadAll(outEnd_);
        Outcome outcome;
        int status = 0;
        rusage usage{};
        if (child_ > 0 && wait4(child_, &status, 0, &usage) == child_ && WIFEXITED(status)) {
            outcome.status = WEXITSTATUS(status);
        }
        child_ = -1;
        if (peakKb != nullptr) {
            *peakKb = usage.ru_maxrss;
        }
        outcome.out = out_;
        outcome.err = Slurp(outputs_.str() + "/err");
        return outcome;
    }

  private:
    TempDir outputs_;
    pid_t child_ = -1;
    int listEnd_ = -1;
    int outEnd_ = -1;
    std::string out_;
};

// A path's row is out before the next path is written, whether the list is in lines or
// NUL-separated, and whatever the row says; the rows keep the order of the list.
TEST(CliListStreamTest, EachPathIsScannedAsItArrives) {
    TempDir tree;
    const std::string clean = tree.Write("clean.exe", "clean").string();
    const std::string infected = tree.Write("infected.com", ComVirus()).string();
    for (const char separator : {'\n', '\0'}) {
        SCOPED_TRACE(separator == '\0' ? "NUL-separated" : "lines");
        const char shown = separator == '\0' ? '\0' : '\t';
        std::vector<std::string> args = {"--files-from=-"};
        if (separator == '\0') {
            args.emplace_back("-0");
        }
        FedScan scan(args);
        std::string rows;
        for (const std::string& path : {clean, infected, clean}) {
            scan.Feed(path + separator);
            rows += path + shown + (path == clean ? "OK" : "COM virus") + "\n";
            ASSERT_TRUE(scan.ReadUntil(rows));
        }
        const Outcome outcome = scan.Finish();
        EXPECT_EQ(outcome.out.rfind(rows, 0), 0u) << outcome.out;
        EXPECT_NE(outcome.out.find("Проверено: 3\nИнфицированных: 1\n"), std::string::npos)
            << outcome.out;
        EXPECT_EQ(outcome.status, 1);
    }
}

// A list of some hundred megabytes (a path, then a run of empty entries, over and over) is
// scanned to its end in the memory that a list of one path takes.
TEST(CliListStreamTest, MemoryDoesNotGrowWithTheList) {
    TempDir tree;
    const std::string path = tree.Write("clean.exe", "clean").string();
    const std::string block = path + std::string(40'000, '\n');
    const auto run = [&block](int blocks, long& peakKb) {
        // Only infected rows: the counters alone come back.
        FedScan scan({"-i", "--files-from=-"});
        for (int i = 0; i < blocks; ++i) {
            scan.Feed(block);
        }
        return scan.Finish(&peakKb);
    };
    long shortPeak = 0;
    long longPeak = 0;
    const Outcome one = run(1, shortPeak);
    EXPECT_EQ(one.out.rfind("Проверено: 1\n", 0), 0u) << one.out;
    constexpr int kBlocks = 2'500;
    const Outcome many = run(kBlocks, longPeak);
    EXPECT_EQ(many.out.rfind("Проверено: " + std::to_string(kBlocks) + "\n", 0), 0u) << many.out;
    EXPECT_EQ(many.status, 0);
    EXPECT_LT(longPeak - shortPeak, 32 * 1024) << shortPeak << " KiB, then " << longPeak;
}

// A stop while the scan waits for more of its list ends it as a stop during the scan does: the
// rows so far, the counters, and 128 + the signal.
TEST(CliListStreamTest, StopWhileTheListIsAwaitedWritesTheCounters) {
    TempDir tree;
    const std::string path = tree.Write("clean.exe", "clean").string();
    FedScan scan({"--files-from=-"});
    scan.Feed(path + "\n");
    // Its row out: the scan now waits for the list, with its handlers in place.
    ASSERT_TRUE(scan.ReadUntil(path + "\tOK\n"));
    scan.Signal(SIGINT);
    const Outcome outcome = scan.Finish();
    EXPECT_EQ(outcome.out.rfind(path + "\tOK\nПроверено: 1\nИнфицированных: 0\n", 0), 0u)
        << outcome.out;
    EXPECT_EQ(outcome.status, 128 + SIGINT);
}

}  // namespace
