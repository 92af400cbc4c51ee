// Command line of prismel-check.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/prismel-check/type_choice.h"

namespace prismel_check {

struct CheckOptions {
    std::string colorSet;                 // empty: the colour set beside the built plug-in
    std::optional<std::string> logFile;   // keep the load log here instead of a temporary file
    std::vector<std::string> texts;       // --text: parsed with the type their names select
    std::vector<TypeQuestion> whichType;  // --which-type: only say which type each would get
    bool listTypes = false;               // --list-types: only list the types the set declares
    bool verbose = false;                 // also print the banners
    bool strict = false;                  // warnings fail the check as messages do
    bool user = false;                    // the set with the user's descriptions added
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name; on a usage error returns nullopt and sets error.
std::optional<CheckOptions> parseCheckOptions(const std::vector<std::string_view>& args,
                                              std::string& error);

// The --help text.
std::string checkUsage();

}  // namespace prismel_check
