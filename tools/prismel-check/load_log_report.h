// Reading a load log back: which lines are messages and which are the banners around them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prismel_check {

// 1 for the start, type and end banners and the empty line after each run.
bool isBannerLine(std::string_view line);

struct LoadLogReport {
    std::vector<std::string> lines;  // every line, without its line feed
    int messageCount = 0;            // lines that are not banners
    bool rootMissing = false;        // the main file had no "Prismel" element
};

// Reads the log; false when it cannot be opened.
bool readLoadLog(const std::string& path, LoadLogReport& report);

}  // namespace prismel_check
