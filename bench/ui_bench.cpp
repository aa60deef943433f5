// Times scans of the real main window, headless: each tree given is chosen in the folder
// browser, the Check button is pressed, and the clock runs until the worker has returned.
// Prints one line a tree: files, seconds, processor seconds (user and system, all threads),
// microseconds a file, the seconds until the first row
// (the counting pass), and the time a file over the first 10,000 rows and over the rows after
// them, which must stay alike as the list grows.
//
//   ui_bench TREE...   (UI_BENCH_SORT=1: also the time to sort each tree's rows by path and by
//                       status, and to return to walk order)
#include <sys/resource.h>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <deque>
#include <utility>

#include "ui/scan_dlg.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFirstRows = 10000;

// Chooses the trees in turn and answers nothing else.
class TreePrompter : public Prompter {
  public:
    bool AskOkCancel(QWidget*, const QString&, const QString&, MessageIcon) override {
        return false;
    }
    void ShowNotice(QWidget*, const QString&) override {}
    std::optional<std::string> BrowseForFolder(QWidget*, const QString&, const QString&) override {
        return tree;
    }

    std::string tree;
};

// Processor time (user and system) of every thread of the process so far.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double MicrosecondsPerFile(Clock::duration d, std::size_t files) {
    return files == 0 ? 0 : std::chrono::duration<double, std::micro>(d).count() / double(files);
}

void TimeScan(CScanDlg& dlg, TreePrompter& prompter, const char* tree) {
    prompter.tree = tree;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(std::chrono::milliseconds(1));
    Clock::time_point firstRow{};
    Clock::time_point firstRowsDone{};
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const std::size_t rows = dlg.Results().HeldRows();
        if (firstRow == Clock::time_point{} && rows >= 1) {
            firstRow = Clock::now();
        }
        if (firstRowsDone == Clock::time_point{} && rows >= kFirstRows) {
            firstRowsDone = Clock::now();
        }
        if (!dlg.IsScanRunning()) {
            loop.quit();
        }
    });
    const double cpuStart = CpuSeconds();
    const Clock::time_point start = Clock::now();
    dlg.Controls().Find<QPushButton>(IDC_CHECK)->click();
    poll.start();
    loop.exec();
    const Clock::time_point end = Clock::now();
    const double cpu = CpuSeconds() - cpuStart;

    const std::size_t files = dlg.Results().HeldRows();
    std::printf("%s files=%zu seconds=%.3f cpu_seconds=%.3f us_per_file=%.2f", tree, files,
                Seconds(end - start), cpu, MicrosecondsPerFile(end - start, files));
    if (firstRow != Clock::time_point{}) {
        std::printf(" count_seconds=%.3f", Seconds(firstRow - start));
    }
    if (files > kFirstRows && firstRowsDone != Clock::time_point{}) {
        std::printf(" first_%zu_us=%.2f rest_us=%.2f", kFirstRows,
                    MicrosecondsPerFile(firstRowsDone - firstRow, kFirstRows - 1),
                    MicrosecondsPerFile(end - firstRowsDone, files - kFirstRows));
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Times the list's sorts of the rows just scanned: by path, by status, and back to walk order.
void TimeSorts(CScanDlg& dlg, const char* tree) {
    std::printf("%s sort", tree);
    for (const auto& [name, column] :
         {std::pair{"path", 0}, std::pair{"status", 1}, std::pair{"walk", -1}}) {
        const Clock::time_point start = Clock::now();
        dlg.Order().sort(column, Qt::AscendingOrder);
        QCoreApplication::processEvents();
        std::printf(" sort_%s_seconds=%.3f", name, Seconds(Clock::now() - start));
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_bench TREE...\n");
        return 2;
    }
    // UI_BENCH_SORT=1: also time the sorts of each tree's rows (after its scan, untimed there).
    const bool sorts = qEnvironmentVariableIntValue("UI_BENCH_SORT") != 0;
    TreePrompter prompter;
    CScanDlg dlg(&prompter);
    dlg.show();
    for (int i = 1; i < argc; ++i) {
        TimeScan(dlg, prompter, argv[i]);
        if (sorts) {
            TimeSorts(dlg, argv[i]);
        }
    }
    return 0;
}
