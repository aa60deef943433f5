#pragma once

#include <string>

#include "platform/file_id.h"
#include "scan/scan_pipeline.h"
#include "scan/scan_run.h"

// A path named by the user rather than found by the walk: a folder is walked as the window's
// scan walks its folder; a regular file is scanned whatever its name (the user asked for it),
// and read as an archive where its name is one's and the scan looks inside archives.
// A missing path or anything else (a device, a FIFO) is an access-error row and is never
// opened; a folder that cannot be listed is a folder row.

// Paths named one after another, their rows in the order the paths come: the files among them
// are opened and matched by the scan's helper threads as the walk's files are, while the next
// paths are looked at.
class TargetScan {
  public:
    explicit TargetScan(ScanRun& scan);

    // Reports the path's rows while the scan runs; a file's row may wait for the paths after it,
    // until Finish() at the latest.
    void Scan(const std::string& path);
    // Reports every row still waiting: before anything else reports one, or waits.
    void Finish() { pipeline_.Finish(); }

  private:
    void ScanFile(const std::string& path, const platform::FileId& id);

    ScanRun& scan_;
    ScanPipeline pipeline_;
};

// Reports the rows of one path while the scan runs.
void ScanTarget(ScanRun& scan, const std::string& path);
