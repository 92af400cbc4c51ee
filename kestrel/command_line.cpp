// Splitting of a command's words into options and operands (see command_line.h).
#include "kestrel/command_line.h"

#include <charconv>

namespace kestrel {

// Sorts a command's words, left to right, into options and operands, and reads whole numbers
// within a range. Unknown and repeated options are passed on in the order given, so judging them
// is left to the caller.
std::optional<ParsedCommandLine> parseCommandLine(const std::vector<std::string>& words,
                                                  const std::set<std::string, std::less<>>& valued,
                                                  std::string& error) {
    ParsedCommandLine result;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word == "-" || word.size() < 2 || word[0] != '-') {
            result.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        Option option;
        std::string_view body = std::string_view(word).substr(word[1] == '-' ? 2 : 1);
        size_t equals = body.find('=');
        // Only double-dash words are split, at the first '=': "--a=b=c" has the value "b=c", while
        // "-x=1" is an option named "x=1".
        if (equals != std::string_view::npos && word[1] == '-') {
            option.name = body.substr(0, equals);
            option.value = body.substr(equals + 1);
            option.hasValue = true;
        } else {
            option.name = body;
            if (valued.count(option.name) != 0) {
                if (i + 1 >= words.size()) {
                    error = "option '" + word + "' needs a value";
                    return std::nullopt;
                }
                // The next word is taken whatever it looks like, even "--", and stepping i keeps
                // it from being read again as an option or operand.
                option.value = words[++i];
                option.hasValue = true;
            }
        }
        result.options.push_back(std::move(option));
    }
    return result;
}

std::optional<long> parseInteger(std::string_view text, long low, long high) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The ptr test refuses trailing characters as in "4x"; a number too large for long arrives as
    // an error in ec.
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kestrel
