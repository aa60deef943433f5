/*
 * Appends each member level to the file's path; without members, the path stands alone.
 */
#include "scan/row_path.h"

std::string ShownRowPath(const ResultRow& row) {
    std::string shown = row.path;
    for (const std::string& level : row.members) {
        shown += kMemberSeparator;
        shown += level;
    }
    return shown;
}
