#include "cure/cure_request.h"

#include <array>
#include <string>
#include <string_view>

#include "cure/cure_file.h"
#include "engine/signatures.h"
#include "scan/scan_state.h"
#include "scan/status_texts.h"

namespace {

constexpr const char* kCureQuestion = "Файл заражен вирусом для попытки вылечить его нажмите OK.";

// Statuses that name no infected file: a row not written yet (or no row), and the final ones.
constexpr std::array<std::string_view, 5> kNothingToCure = {"", kStatusOk, kStatusAccessError,
                                                            kStatusDeleted, kStatusCured};

}  // namespace

void OnDblclkResults() {
    // The row itself, not its index: rows inserted above it meanwhile cannot redirect the
    // outcome to another row.
    const RowRef row = g_hDlg->GetSelectionMark();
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
    if (!g_hDlg->AskOkCancel(kCureQuestion, kCaptionMessage, MessageIcon::Exclamation)) {
        return;
    }
    const int virusIndex = FindVirusByName(status.c_str());
    if (virusIndex < 0) {
        return;
    }
    CureFile(path, virusIndex, row);
}
