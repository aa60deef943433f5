#include "cure/cure_request.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "cure/cure_file.h"
#include "cure/dos_cures.h"
#include "platform/path_suffix.h"
#include "scan/program_texts.h"

namespace {

// Whether the folder of `path` holds the companion's OVL file: the same name
// ending in "OVL", in any case of its ASCII letters.
bool HasOvlBeside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos
                                   ? std::string(".")
                                   : path.substr(0, std::max<std::size_t>(slash, 1));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string ovl = name.substr(0, name.size() - 3) + "ovl";
    std::transform(ovl.begin(), ovl.end(), ovl.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string candidate = entry->path().filename().native();
        if (candidate.size() == ovl.size() && platform::EndsWithAsciiCaseless(candidate, ovl)) {
            return true;
        }
    }
    // A folder that cannot be read is no sign that the OVL file is missing.
    return error.value() != 0;
}

// Whether the file holds no more than the parasitic virus's body, so that no program is left
// once it is cut off (a file that cannot be looked at tells nothing).
bool NoProgramBesideParasite(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size <= static_cast<std::uintmax_t>(kParasiticBody);
}

// Whether the cure of `path` can only delete the file, as far as a look at it tells now: the
// cure itself decides again. The overwriting viruses leave no program; a companion has its
// program only in the OVL file beside an .exe; a parasite's host must outlast its body.
bool CureDeletes(const std::string& path, int virusIndex) {
    switch (virusIndex) {
        case 1:
        case 2:
            return true;
        case 3:
            return !platform::EndsWithAsciiCaseless(path, ".exe") || !HasOvlBeside(path);
        case 4:
            return NoProgramBesideParasite(path);
        default:
            return false;
    }
}

// The question's first line as it always was, then the file and, where OK deletes it, where
// it goes.
std::string CureQuestion(const ScanRun& scan, const std::string& path, int virusIndex) {
    std::string question = std::string(kCureQuestion) + "\n" + kTextQuestionFile + path;
    if (virusIndex >= 0 && CureDeletes(path, virusIndex)) {
        question += "\n";
        question += scan.quarantine ? kTextQuestionToQuarantine + *scan.quarantine
                                    : std::string(kTextQuestionDeleted);
    }
    return question;
}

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
    const RowResult result = row->result;
    // Only a virus that has not been dealt with yet has a cure.
    if (result.outcome != RowOutcome::Infected) {
        return;
    }
    const int virusIndex = result.virus;
    // A member of an archive has no cure to offer: CureFile says so without a question.
    if (row->members.empty() &&
        !scan.window->AskOkCancel(CureQuestion(scan, path, virusIndex), kCaptionMessage,
                                  MessageIcon::Exclamation)) {
        return;
    }
    CureFile(scan, path, virusIndex, row);
}
