// One thing prismel-check reports: a load-log message or a warning of its own, with the file and
// line of the element it is about.
#pragma once

#include <string>
#include <vector>

namespace prismel_check {

struct Finding {
    std::string file;  // the main file as given, an included or loaded file as its element names it
    int line = 0;      // from 1; 0 when no element is to blame
    std::string text;
    bool warning = false;  // a warning of the checker's own, not a load-log message
    bool error = false;  // a fault the checker finds itself (it fails the check as a message does)

    bool operator==(const Finding&) const = default;
};

// "file:line: text", "file: text" without a line, "warning: " or "error: " before the text of
// the checker's own findings.
std::string formatFinding(const Finding& finding);

// Findings in the order first met, each once: a fault that every later link run repeats is one
// fault to the writer.
class FindingList {
public:
    void add(Finding finding);
    const std::vector<Finding>& all() const { return findings_; }
    int count(bool warnings) const;  // errors count with the messages
    int errors() const;

private:
    std::vector<Finding> findings_;
};

}  // namespace prismel_check
