// One reader of command lines for every tool we ship (kestrel cat and view, mkupdate,
// prismel-check, lh5pack). A tool declares its options as a table (name, short letter, value,
// help line); the same table drives the parser and the --help text, so the two cannot drift apart.
// The words read the same way everywhere: short options bundle ("-pn"), an option with a value
// takes "--opt=value", "--opt value", "-xVALUE" and "-x VALUE", "--" ends the options, "-" is an
// operand, and an error quotes the word as it was typed.
#ifndef TOOLS_OPTIONS_OPTION_TABLE_H
#define TOOLS_OPTIONS_OPTION_TABLE_H

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tool_options {

struct OptionSpec {
    std::string_view name;   // long name without dashes: "line-range"
    char shortName = 0;      // 'r', or 0 for none
    std::string_view value;  // what the value is called in --help ("N", "A:B"); "" for a flag
    std::string_view help;   // lines apart by "\n"; "" keeps it out of --help (an alias)
    bool takesValue() const { return !value.empty(); }
    size_t valueCount() const {
        return value.empty() ? 0
                             : 1 + static_cast<size_t>(std::count(value.begin(), value.end(), ' '));
    }
};

using OptionTable = std::span<const OptionSpec>;

// The two options every tool's table ends with.
constexpr OptionSpec kHelpOption{"help", 'h', "", "this text"};
constexpr OptionSpec kVersionOption{"version", 'V', "", "the version"};

struct GivenOption {
    const OptionSpec* spec = nullptr;
    std::string value;                // empty for a flag; the first of several values
    std::vector<std::string> values;  // every value, for an option of several
    std::string typed;  // the option as the user wrote it, for messages: "-r", "--line-range"
    bool is(std::string_view name) const { return spec->name == name; }
};

struct CommandLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
    // How many operands came before "--" (all of them without one): a tool that gives operands
    // a meaning of their own ("+G" to less) takes only these so.
    size_t operandsBeforeEnd = 0;
};

// What an option the table does not have does: a fault on a command line; passed over in words
// a tool takes from the environment for several programs at once (less's LESS variable).
enum class UnknownOptions { Refuse, PassOver };

// Splits words by the table. On a fault (an unknown option, a flag given a value, a value
// missing at the end) the result is empty and error says what, quoting the word typed.
std::optional<CommandLine> readCommandLine(OptionTable table, const std::vector<std::string>& words,
                                           std::string& error,
                                           UnknownOptions unknown = UnknownOptions::Refuse);

// The table's option of that long name or short letter; null when there is none. For readers of
// words in another shape (less's LESS variable) that still apply the table's options.
const OptionSpec* findOption(OptionTable table, std::string_view name);
const OptionSpec* findOption(OptionTable table, char letter);

// The option lines of --help: "  -r, --line-range A:B  help", the help texts lined up.
std::string optionHelp(OptionTable table);

// A whole decimal number in [low, high]; empty on anything else.
std::optional<long> parseInteger(std::string_view text, long low, long high);

}  // namespace tool_options

#endif
