/*
 * Formats findings for printing and gathers messages and warnings in one ordered list, where only
 * the warning flag tells them apart.
 */
#include "tools/prismel-check/finding.h"

#include <algorithm>

namespace prismel_check {

std::string formatFinding(const Finding& finding) {
    std::string place = finding.file;
    if (finding.line > 0) place += ":" + std::to_string(finding.line);
    return place + ": " + (finding.warning ? "warning: " : "") + finding.text;
}

void FindingList::add(Finding finding) {
    // Equality covers every field, so the same text at another line is kept as a separate finding.
    if (std::find(findings_.begin(), findings_.end(), finding) != findings_.end()) return;
    findings_.push_back(std::move(finding));
}

int FindingList::count(bool warnings) const {
    return static_cast<int>(
        std::count_if(findings_.begin(), findings_.end(),
                      [warnings](const Finding& f) { return f.warning == warnings; }));
}

}  // namespace prismel_check
