// The checker's own reading of a colour set's description files: what the loader passes over in
// silence (names it does not know, tags never closed) and patterns that load but cannot work
// (a block start that matches the empty text, a back-reference to a group that is not there).
#pragma once

#include <string>
#include <vector>

#include "tools/prismel-check/finding.h"

namespace prismel_check {

// A pattern that does not compile, with why and where, for the loader's message about it.
struct PatternFaultNote {
    std::string file;
    int line = 0;
    std::string pattern;
    std::string explanation;  // "unbalanced '(' at column 9"
};

class DescriptionLint {
public:
    // Reads mainPath and every file it includes or its types load, resolved as the loader
    // resolves them, each once; adds a warning finding for each doubtful place.
    void run(const std::string& mainPath, FindingList& findings);

    // The explanation for a pattern written at file:line, or empty when the lint met none.
    std::string explain(const std::string& file, int line, const std::string& messageText) const;

private:
    void readFile(const std::string& resolved, const std::string& shownName, FindingList& findings);

    std::string mainPath_;
    std::vector<std::string> visited_;
    std::vector<PatternFaultNote> notes_;
    struct SchemePlace {
        std::string name;  // in lower case, as names are compared
        std::string file;
        int line;
    };
    std::vector<SchemePlace> schemes_;
};

}  // namespace prismel_check
