#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_fault.h"
#include "scan/scan_run.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace cure_testing {

using Bytes = std::vector<std::uint8_t>;

// Names each case of a parameterised test after its `name`.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& testInfo) const {
        return testInfo.param.name;
    }
};

// Fails the `nth` (1-based) file operation of kind `op` with EIO; every other one goes ahead.
platform::FileFault FailNth(platform::FileOp op, int nth = 1);
// Lets `changes` operations that change what is stored go ahead, then fails every operation
// after them, as if the process had been killed there. `changed` counts the changes made.
platform::FileFault StopAfterChanges(int changes, std::shared_ptr<int> changed);

// A tree of sample files and a scan of its own that reports to a recording window. Rows are made as
// the scan makes them, with the identity of the file that the scan opened.
class CureTest : public ::testing::Test {
  protected:
    void TearDown() override;

    // Writes `bytes` as `relative` in the tree and returns the full path.
    std::string Write(const std::string& relative, const Bytes& bytes) const;
    // Scans the file at `path` and appends its row to the window's list.
    RowRef ScannedRow(const std::string& path);
    // Cures the row's file for the virus its status names, as the request does after OK.
    void Cure(const RowRef& row);

    // The row's status and both counters, each as the window shows it.
    void ExpectOutcome(const RowRef& row, const std::string& status, std::uint32_t cured,
                       std::uint32_t deleted) const;
    // Neither the row nor a counter changed.
    void ExpectNoOutcome(const RowRef& row, const std::string& virusName) const;
    // The notices shown so far, in order.
    std::vector<std::string> Notices() const;

    testing_support::RecordingWindow window;
    ScanRun scan{&window, &window};
    testing_support::TempDir tree;
};

Bytes ReadFile(const std::string& path);
bool EntryExists(const std::string& path);

}  // namespace cure_testing
