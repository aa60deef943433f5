/*
 * Turns one result row, or the final counters, into output text appended to the caller's string;
 * nothing is printed here. The format chosen at construction splits both append methods into a
 * JSON branch, which returns early, and a text branch. No state is kept between calls, so each
 * call adds a complete record ending in a newline.
 */
#include "cli/row_lines.h"

#include <cstring>

#include "cli/json_text.h"
#include "cli/terminal_text.h"
#include "engine/signatures.h"
#include "scan/program_texts.h"
#include "scan/row_path.h"
#include "scan/status_text.h"

namespace {

// Every object opens with the schema's version, where a reader finds it first.
void AppendJsonStart(std::string& out) {
    out += "{\"version\":";
    out += std::to_string(kJsonSchemaVersion);
    out += ',';
}

}  // namespace

// NotChecked and CureFailed share one code; in JSON only the former also carries a "reason", which
// tells them apart.
const char* StatusCode(const RowResult& result) {
    switch (result.outcome) {
        case RowOutcome::Clean:
            return "ok";
        case RowOutcome::Infected:
            return "infected";
        case RowOutcome::NotChecked:
        case RowOutcome::CureFailed:
            return "access_error";
        case RowOutcome::Cured:
            return "cured";
        case RowOutcome::Deleted:
            return "deleted";
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new one is not handled.
    return "access_error";
}

void LineFormat::AppendRow(std::string& out, const ResultRow& row, LineCause cause) const {
    const RowResult& result = row.result;
    const bool hasReason = result.outcome == RowOutcome::NotChecked;
    if (format_ == OutputFormat::Json) {
        AppendJsonStart(out);
        // The cause shows only in JSON; text lines are the same for all three.
        out += cause == LineCause::Scanned      ? "\"type\":\"file\",\"path\":"
               : cause == LineCause::Unlistable ? "\"type\":\"folder\",\"path\":"
                                                : "\"type\":\"cure\",\"path\":";
        AppendJsonPath(out, row.path);
        if (!row.members.empty()) {
            out += ",\"members\":[";
            for (const std::string& level : row.members) {
                // Compares addresses, not text, so a nested member with the same name as the first
                // still gets its comma.
                if (&level != &row.members.front()) {
                    out += ',';
                }
                AppendJsonPath(out, level);
            }
            out += ']';
        }
        out += ",\"status\":\"";
        out += StatusCode(result);
        out += "\",\"virus\":";
        // A negative index means no virus and must not reach the name table.
        if (result.virus < 0) {
            out += "null";
        } else {
            AppendJsonString(out, g_virusNames[result.virus]);
        }
        if (hasReason) {
            out += ",\"reason\":\"";
            out += ReasonCode(result.why.reason);
            out += "\",\"error\":";
            if (result.why.error == 0) {
                out += "null";
            } else {
                AppendJsonString(out, std::strerror(result.why.error));
            }
        }
        out += "}\n";
        return;
    }
    const std::string shown = ShownRowPath(row);
    // Escaping covers the whole shown path, so a tab inside a name comes out as \t and cannot pass
    // for the field separator.
    out += escapeNames_ ? EscapeForTerminal(shown) : shown;
    // A path cannot contain NUL, so this separator marks its end even when names are written raw;
    // the later separators stay tab and newline.
    out += format_ == OutputFormat::Null ? '\0' : '\t';
    out += StatusText(result);
    if (reasons_ && hasReason) {
        out += '\t';
        out += ReasonCode(result.why.reason);
        if (result.why.error != 0) {
            out += ": ";
            out += std::strerror(result.why.error);
        }
    }
    out += '\n';
}

void LineFormat::AppendCounters(std::string& out, const CounterValues& counters) const {
    if (format_ == OutputFormat::Json) {
        AppendJsonStart(out);
        out += "\"type\":\"summary\",\"checked\":" + std::to_string(counters.checked) +
               ",\"infected\":" + std::to_string(counters.infected) +
               ",\"cured\":" + std::to_string(counters.cured) +
               ",\"deleted\":" + std::to_string(counters.deleted) +
               ",\"seconds\":" + std::to_string(counters.seconds) + "}\n";
        return;
    }
    // A count of 12 gives the caption, a space, "12" and a newline, in both text formats.
    const auto add = [&out](const char* caption, std::uint32_t value) {
        out.append(caption).append(" ").append(std::to_string(value)).append("\n");
    };
    add(kCaptionChecked, counters.checked);
    add(kCaptionInfected, counters.infected);
    add(kCaptionCured, counters.cured);
    add(kCaptionDeleted, counters.deleted);
    add(kCaptionTime, counters.seconds);
}
