// Parsing a text as the plug-in would, with the engine's work record read afterwards.
#include "tools/prismel-check/text_check.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "prismel/colorset/color_set.h"
#include "prismel/engine/line_parser.h"
#include "prismel/regexp/regexp.h"

namespace prismel_check {

namespace {

// Holds the text for the parser's line callback. The pointers handed out point into these strings,
// so the object must outlive the parsing and text must not change meanwhile.
struct Lines {
    std::vector<std::string> text;

    static int source(void* context, int line, const char** out, int* length) {
        const auto* self = static_cast<const Lines*>(context);
        // A line outside the text returns 0 and leaves out and length untouched.
        if (line < 0 || line >= static_cast<int>(self->text.size())) return 0;
        const std::string& l = self->text[static_cast<size_t>(line)];
        *out = l.data();
        *length = static_cast<int>(l.size());
        return 1;
    }
};

// The first type in the set's order wins, so an earlier, broader pattern hides a later one. The
// pattern is matched against the path as given, directories included, and types without a pattern
// are passed over.
prismel::FileType* typeForName(prismel::ColorSet& set, const std::string& path) {
    for (prismel::FileType* t = set.nextType(nullptr); t != nullptr; t = set.nextType(t)) {
        prismel::MatchRecord m;
        if (t->fileNameExpr != nullptr && t->fileNameExpr->match(path.c_str(), &m)) return t;
    }
    return nullptr;
}

// Finds the rule by address, not by content, and counts its position from 1 within its scheme: the
// third rule in the list gives "rule 3". A pointer found in no scheme's list is reported as an end
// pattern.
std::string describeRule(const prismel::ColorSet& set, const prismel::SchemeRule* rule) {
    for (const prismel::Scheme* s = set.schemes; s != nullptr && s->name != nullptr; s = s->next) {
        int n = 1;
        for (const prismel::SchemeRule* r = s->rules; r != nullptr; r = r->next, ++n)
            if (r == rule) return "rule " + std::to_string(n) + " of scheme '" + s->name + "'";
    }
    return "an end pattern";
}

}  // namespace

// Returns early with a partly filled result in two cases: an unreadable file leaves readable
// false, and a path no type fits leaves typeName empty but the line count set.
TextCheck checkText(prismel::ColorSet& set, const std::string& path) {
    TextCheck check;
    check.path = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        check.readable = false;
        return check;
    }
    Lines lines;
    for (std::string line; std::getline(in, line);) {
        // Drops the carriage return of a CR LF ending, which getline leaves in place because the
        // file is opened as binary.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.text.push_back(std::move(line));
    }
    check.lines = static_cast<int>(lines.text.size());
    prismel::FileType* type = typeForName(set, path);
    if (type == nullptr) return check;
    set.loadType(type);
    check.typeName = type->name != nullptr ? type->name : "";
    // describeTextCheck takes an empty type name to mean that no type fits, so a type without a
    // name is shown by its description, or by "?" when that is null.
    if (check.typeName.empty())
        check.typeName = type->description != nullptr ? type->description : "?";

    prismel::LineParser parser;
    parser.setLineSource(&Lines::source, &lines);
    parser.bindType(type);
    parser.setLinkCounter(&set.linkCount);
    parser.parseWindow(0, 0, check.lines, check.lines);
    const prismel::LineWorkRecord& work = parser.workRecord;
    check.exhaustedLines = work.exhaustedLines;
    check.firstExhaustedLine = work.firstExhaustedLine;
    // The rule is looked up only when some line ran out of budget; otherwise exhaustingRule stays
    // empty.
    if (work.exhaustedLines > 0) check.exhaustingRule = describeRule(set, work.exhaustingRule);
    check.busiestSpent = work.busiestSpent;
    check.busiestLimit = work.busiestLimit;
    return check;
}

std::vector<std::string> describeTextCheck(const TextCheck& check, bool verbose) {
    std::vector<std::string> out;
    // An unreadable text gives no lines here; the caller reports it from the readable flag.
    if (!check.readable) return out;
    if (check.typeName.empty()) {
        if (verbose) out.push_back(check.path + ": no type fits this file name");
        return out;
    }
    if (check.exhaustedLines > 0) {
        out.push_back("warning: " + check.path + ":" +
                      std::to_string(check.firstExhaustedLine + 1) +
                      ": the line spent its work budget in " + check.exhaustingRule + " (" +
                      std::to_string(check.exhaustedLines) +
                      (check.exhaustedLines == 1 ? " line" : " lines") + " in all)");
    }
    if (verbose) {
        char share[64];
        // Four decimals keep small shares visible: 30 spent of 2000000 prints as 0.0015%.
        std::snprintf(share, sizeof share, "%.4f%%",
                      100.0 * static_cast<double>(check.busiestSpent) /
                          static_cast<double>(check.busiestLimit));
        out.push_back(check.path + ": type '" + check.typeName + "', " +
                      std::to_string(check.lines) + " lines, the busiest used " + share +
                      " of its work budget");
    }
    return out;
}

}  // namespace prismel_check
