/*
 * Runs the real scan and cure on sample files in a temporary tree and compares the row, the
 * counters and the recorded window calls with what a test expects. A test writes a file, scans it
 * for a row, may then install a file fault, and cures that row. The window's record is not cleared
 * between these steps, so the checks see everything since the test began.
 */
#include "tests/cure/cure_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "cure/cure_file.h"
#include "engine/scan_file.h"
#include "engine/signatures.h"
#include "scan/program_texts.h"
#include "scan/scan_target.h"
#include "tests/support/row_status.h"

namespace cure_testing {

platform::FileFault FailNth(platform::FileOp op, int nth) {
    auto seen = std::make_shared<int>(0);
    // The count moves only when the kind matches, and just one operation fails: with Read and 2,
    // the first read passes, the second gets EIO, the third passes.
    return [=](platform::FileOp asked) { return asked == op && ++*seen == nth ? EIO : 0; };
}

platform::FileFault StopAfterChanges(int changes, std::shared_ptr<int> changed) {
    return [=](platform::FileOp op) {
        // Tested before counting, so once the limit is reached reads fail too; with 0 changes the
        // very first operation fails.
        if (*changed >= changes) {
            return EIO;
        }
        *changed += platform::Changes(op) ? 1 : 0;
        return 0;
    };
}

void CureTest::TearDown() {
    // A failed ASSERT can leave a test before it resets the fault, which would then hit the next
    // test.
    platform::SetFileFaultForTesting(nullptr);
}

std::string CureTest::Write(const std::string& relative, const Bytes& bytes) const {
    return tree.Write(relative, bytes).string();
}

RowRef CureTest::ScannedRow(const std::string& path) {
    scan.scanning = true;
    ScanTarget(scan, path);
    scan.scanning = false;
    // The newest row is taken as this file's, so the scan must have listed it.
    return window.Rows().back();
}

void CureTest::Cure(const RowRef& row) {
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_EQ(row->result.outcome, RowOutcome::Infected) << StatusOf(*row);
    CureFile(scan, row->path, row->result.virus, row);
}

void CureTest::ExpectOutcome(const RowRef& row, const std::string& status, std::uint32_t cured,
                             std::uint32_t deleted) const {
    EXPECT_EQ(StatusOf(*row), status);
    EXPECT_EQ(scan.cured.load(), cured);
    EXPECT_EQ(scan.deleted.load(), deleted);
    EXPECT_EQ(window.Label(IDC_CURED), std::to_string(cured));
    EXPECT_EQ(window.Label(IDC_DELETED), std::to_string(deleted));
}

void CureTest::ExpectNoOutcome(const RowRef& row, const std::string& virusName) const {
    ExpectOutcome(row, virusName, 0, 0);
    // The final values alone would miss a status or counter that was set and then put back.
    for (const std::string& call : window.Calls()) {
        EXPECT_NE(call.rfind("status ", 0), 0u) << call;
        EXPECT_NE(call.rfind("int " + std::to_string(IDC_CURED), 0), 0u) << call;
        EXPECT_NE(call.rfind("int " + std::to_string(IDC_DELETED), 0), 0u) << call;
    }
}

std::vector<std::string> CureTest::Notices() const {
    std::vector<std::string> notices;
    for (const std::string& call : window.Calls()) {
        if (call.rfind("notice ", 0) == 0) {
            notices.push_back(call.substr(7));
        }
    }
    return notices;
}

Bytes ReadFile(const std::string& path) {
    return testing_support::ReadBytes(path);
}

bool EntryExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as an entry.
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace cure_testing
