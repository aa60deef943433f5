#include "cure/cure_request.h"

#include <array>
#include <string>
#include <string_view>

#include "cure/cure_file.h"
#include "engine/signatures.h"
#include "scan/program_texts.h"

namespace {

// Statuses that name no infected file: a row not written yet (or no row), and the final ones.
constexpr std::array<std::string_view, 5> kNothingToCure = {"", kStatusOk, kStatusAccessError,
                                                            kStatusDeleted, kStatusCured};

}  // namespace

void OnDblclkResults(ScanRun& scan) {
    // The row itself, not its index: rows inserted above it meanwhile cannot redirect the
    // outcome to another row.
    const RowRef row = scan.window->GetSelectionMark();
    if (!row) {
        return;
    }
    // The request's own copies, whatever the worker goes on to add meanwhile.
    const std::string path = row->path;
    const std::string status = row->status;
    for (const std::string_view done : kNothingToCure) {
        if (status == done) {
            return;
        }
    }
    // Where a cure that cannot restore the program puts the file, when not away for good.
    const std::string question = scan.quarantine ? std::string(kCureQuestion) + "\n" +
                                                       kTextQuestionQuarantine + *scan.quarantine
                                                 : std::string(kCureQuestion);
    if (!scan.window->AskOkCancel(question, kCaptionMessage, MessageIcon::Exclamation)) {
        return;
    }
    const int virusIndex = FindVirusByName(status.c_str());
    if (virusIndex < 0) {
        return;
    }
    CureFile(scan, path, virusIndex, row);
}
