// Texts checked against the colour set: each is parsed whole with the type its name selects, and
// every line that spends its work budget is reported with the rule that was being tried.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prismel {
class ColorSet;
}

namespace prismel_check {

struct TextCheck {
    std::string path;
    std::string typeName;  // empty: no type's file-name pattern fits the path
    bool readable = true;
    int lines = 0;
    int64_t exhaustedLines = 0;
    int firstExhaustedLine = -1;  // 0-based
    std::string exhaustingRule;   // "rule N of scheme 'S'" (N from 1 in the scheme's list)
    int64_t busiestSpent = 0;     // the line with the largest share of its budget
    int64_t busiestLimit = 1;
};

// Parses the file at path with the set's first type whose file-name pattern fits it.
TextCheck checkText(prismel::ColorSet& set, const std::string& path);

// The report lines of one check: a warning for an exhausted budget, and with verbose the share
// of the budget the busiest line used.
std::vector<std::string> describeTextCheck(const TextCheck& check, bool verbose);

}  // namespace prismel_check
