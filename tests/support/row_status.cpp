
/*
 * Goes both ways between a row's state and its status text. ResultShownAs has no table of its own:
 * it runs StatusText over candidate states and compares.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/signatures.h"
#include "scan/status_text.h"
#include "tests/support/row_status.h"

std::string StatusOf(const ResultRow& row) {
    return StatusText(row.result);
}

RowResult ResultShownAs(std::string_view text) {
    std::vector<RowResult> states = {RowResult{}, RowResult::Unchecked({}),
                                     RowResult{RowOutcome::Cured, 0, {}},
                                     RowResult{RowOutcome::Deleted, 0, {}}};
    for (int virus = 0; virus < kVirusCount; ++virus) {
        states.push_back(RowResult::Infected(virus));
    }
    // The first match wins, so the order of the list decides if two states share a text.
    for (const RowResult& state : states) {
        if (text == StatusText(state)) {
            return state;
        }
    }
    ADD_FAILURE() << "no row shows the status " << text;
    return {};
}
