// Reads the options of one kestrel command: "--name=value", "--name value", "-x", bare operands
// and "--" to end the options. Each command says which options take a value; the reader only
// splits the words, so every command reports its own errors in the same form.
#ifndef KESTREL_COMMAND_LINE_H
#define KESTREL_COMMAND_LINE_H

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct Option {
    std::string name;   // without the leading dashes: "format", "h"
    std::string value;  // empty for a flag
    bool hasValue = false;
};

struct ParsedCommandLine {
    std::vector<Option> options;
    std::vector<std::string> operands;
};

// valued: the option names that take a value ("--tab 4" or "--tab=4"). On a fault (an option
// that needs a value at the end of the words) error is set and the result is empty.
std::optional<ParsedCommandLine> parseCommandLine(const std::vector<std::string>& words,
                                                  const std::set<std::string, std::less<>>& valued,
                                                  std::string& error);

// A whole decimal number in [low, high]; empty on anything else.
std::optional<long> parseInteger(std::string_view text, long low, long high);

}  // namespace kestrel

#endif
