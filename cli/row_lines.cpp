#include "cli/row_lines.h"

#include "cli/json_text.h"
#include "cli/terminal_text.h"
#include "scan/program_texts.h"

namespace {

// Every object opens with the schema's version, where a reader finds it first.
void AppendJsonStart(std::string& out) {
    out += "{\"version\":";
    out += std::to_string(kJsonSchemaVersion);
    out += ',';
}

}  // namespace

const char* StatusCode(std::string_view status) {
    if (status == kStatusOk) {
        return "ok";
    }
    if (status == kStatusAccessError) {
        return "access_error";
    }
    if (status == kStatusCured) {
        return "cured";
    }
    if (status == kStatusDeleted) {
        return "deleted";
    }
    return "infected";
}

void LineFormat::AppendRow(std::string& out, const ResultRow& row, LineCause cause,
                           std::string_view virus) const {
    if (format_ == OutputFormat::Json) {
        AppendJsonStart(out);
        out += cause == LineCause::Scanned      ? "\"type\":\"file\",\"path\":"
               : cause == LineCause::Unlistable ? "\"type\":\"folder\",\"path\":"
                                                : "\"type\":\"cure\",\"path\":";
        AppendJsonPath(out, row.path);
        out += ",\"status\":\"";
        out += StatusCode(row.status);
        out += "\",\"virus\":";
        if (virus.empty()) {
            out += "null";
        } else {
            AppendJsonString(out, virus);
        }
        out += "}\n";
        return;
    }
    if (escapeNames_) {
        out += EscapeForTerminal(row.path);
    } else {
        out += row.path;
    }
    out += format_ == OutputFormat::Null ? '\0' : '\t';
    out += row.status;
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
    const auto add = [&out](const char* caption, std::uint32_t value) {
        out.append(caption).append(" ").append(std::to_string(value)).append("\n");
    };
    add(kCaptionChecked, counters.checked);
    add(kCaptionInfected, counters.infected);
    add(kCaptionCured, counters.cured);
    add(kCaptionDeleted, counters.deleted);
    add(kCaptionTime, counters.seconds);
}
