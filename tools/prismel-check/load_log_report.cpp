// Splits a load log into banners and messages.
#include "tools/prismel-check/load_log_report.h"

#include <fstream>

namespace prismel_check {

bool isBannerLine(std::string_view line) {
    // The comparison is exact, including case and blanks, so a line that only resembles a banner
    // counts as a message.
    return line.empty() || line.starts_with("--- start logging --- ") ||
           line.starts_with("--- loading type '") || line.starts_with("--- end  logging  --- ");
}

bool readLoadLog(const std::string& path, LoadLogReport& report) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!isBannerLine(line)) {
            // The count adds to what the report already holds, so callers pass a fresh one.
            ++report.messageCount;
            if (line == "main 'Prismel' block not found") report.rootMissing = true;
        }
        // The move gives up the content of line, so the tests above must run first.
        report.lines.push_back(std::move(line));
    }
    return true;
}

}  // namespace prismel_check
