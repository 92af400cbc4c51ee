/*
 * Formats findings for printing and keeps them in a list without repeats, whose counts go into the
 * check's summary and exit status.
 */
#include "tools/prismel-check/finding.h"

#include <algorithm>

namespace prismel_check {

std::string formatFinding(const Finding& finding) {
    std::string place = finding.file;
    if (finding.line > 0) place += ":" + std::to_string(finding.line);
    const char* kind = finding.warning ? "warning: " : finding.error ? "error: " : "";
    return place + ": " + kind + finding.text;
}

void FindingList::add(Finding finding) {
    // All five fields are compared, so the same text at another line stays a separate finding.
    if (std::find(findings_.begin(), findings_.end(), finding) != findings_.end()) return;
    findings_.push_back(std::move(finding));
}

int FindingList::count(bool warnings) const {
    return static_cast<int>(
        std::count_if(findings_.begin(), findings_.end(),
                      [warnings](const Finding& f) { return f.warning == warnings; }));
}

// count(false) less errors() leaves the load-log messages, as long as no finding sets both flags.
int FindingList::errors() const {
    return static_cast<int>(std::count_if(findings_.begin(), findings_.end(),
                                          [](const Finding& f) { return f.error; }));
}

}  // namespace prismel_check
