// The command-line reader shared by the tools (see option_table.h).
#include "tools/options/option_table.h"

#include <algorithm>
#include <charconv>

namespace tool_options {
namespace {

// Takes the values after the first from the words after i; false (error set) when too few.
bool takeMoreValues(const std::vector<std::string>& words, size_t& i, GivenOption& given,
                    const std::string& typed, std::string& error) {
    // An option whose table entry names one value leaves the loop at once, as the caller has
    // already put that value in given.value. A value text of "NAME LINE" counts as two, so one
    // more word is taken.
    given.values = {given.value};
    while (given.values.size() < given.spec->valueCount()) {
        if (i + 1 >= words.size()) {
            error = "option '" + typed + "' needs " + std::string(given.spec->value);
            return false;
        }
        // The word is taken as it stands, even when it begins with a dash. i is left on the last
        // word used, so the ++i of readCommandLine's loop lands on the first unread one.
        given.values.push_back(words[++i]);
    }
    return true;
}

// "--name", "--name=value", "--name value"; i moves past a value taken from the next word.
bool readLong(OptionTable table, const std::vector<std::string>& words, size_t& i,
              CommandLine& line, std::string& error, UnknownOptions unknown) {
    const std::string& word = words[i];
    std::string_view body = std::string_view(word).substr(2);
    const size_t equals = body.find('=');
    // Only the first "=" splits, so a value may hold more of them. Without one, equals is npos and
    // substr returns the whole body.
    std::string_view name = body.substr(0, equals);
    const OptionSpec* spec = findOption(table, name);
    if (spec == nullptr) {
        // Just this word is dropped. The table cannot tell whether an unknown option takes a
        // value, so a value in the next word is then read on its own, as an operand or an option.
        if (unknown == UnknownOptions::PassOver) return true;
        error = "unknown option '" + word + "'";
        return false;
    }
    GivenOption given{spec, {}, {}, "--" + std::string(name)};
    if (equals != std::string_view::npos) {
        // The test is on the "=" itself, so a flag written "--verbose=" is refused although
        // nothing follows the sign.
        if (!spec->takesValue()) {
            error = "option '--" + std::string(name) + "' takes no value (in '" + word + "')";
            return false;
        }
        // "--log=" passes with an empty value. A tool that needs a name has to refuse it itself,
        // as parseCheckOptions does.
        given.value = body.substr(equals + 1);
    } else if (spec->takesValue()) {
        if (i + 1 >= words.size()) {
            error = "option '" + word + "' needs a value";
            return false;
        }
        given.value = words[++i];
    }
    // This also fills values for an option of one value. With "--which-type=NAME LINE" as separate
    // words, the first value comes from behind the "=" and the second from the next word.
    if (spec->takesValue() && !takeMoreValues(words, i, given, "--" + std::string(name), error))
        return false;
    line.options.push_back(std::move(given));
    return true;
}

// "-x", a bundle "-pn", "-xVALUE", "-x VALUE": the first letter that takes a value takes the
// rest of the word, or the next word when the rest is empty.
bool readShort(OptionTable table, const std::vector<std::string>& words, size_t& i,
               CommandLine& line, std::string& error, UnknownOptions unknown) {
    const std::string& word = words[i];
    for (size_t at = 1; at < word.size(); ++at) {
        const OptionSpec* spec = findOption(table, word[at]);
        const std::string typed = std::string("-") + word[at];
        if (spec == nullptr) {
            // Only this letter is passed over; the letters after it in the bundle are still looked
            // up, so a value attached to an unknown letter is read as more letters.
            if (unknown == UnknownOptions::PassOver) continue;
            error =
                "unknown option '" + typed + "'" + (word.size() > 2 ? " in '" + word + "'" : "");
            return false;
        }
        GivenOption given{spec, {}, {}, typed};
        if (spec->takesValue()) {
            // In "-pn5", p is a flag and the loop goes on to n, which takes "5". An "=" is not
            // special here: "-n=5" gives the value "=5".
            if (at + 1 < word.size()) {
                given.value = word.substr(at + 1);
            } else if (i + 1 < words.size()) {
                given.value = words[++i];
            } else {
                error = "option '" + typed + "' needs a value";
                return false;
            }
            if (!takeMoreValues(words, i, given, typed, error)) return false;
            line.options.push_back(std::move(given));
            // The rest of the word, if there was one, went into the value, so no letters are left
            // to read.
            return true;
        }
        line.options.push_back(std::move(given));
    }
    return true;
}

}  // namespace

// Each option in the result points at its OptionSpec, so the array behind table must outlive the
// CommandLine; values and operands are copies of the words.
std::optional<CommandLine> readCommandLine(OptionTable table, const std::vector<std::string>& words,
                                           std::string& error, UnknownOptions unknown) {
    CommandLine line;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // An empty word and a lone "-" are too short to be options and become operands. After "--"
        // everything does, including a second "--".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            line.operands.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
            // For "a -- b" this stores 1 while operands ends up with 2. The line after the loop
            // covers input without "--".
            line.operandsBeforeEnd = line.operands.size();
        } else if (word[1] == '-') {
            if (!readLong(table, words, i, line, error, unknown)) return std::nullopt;
        } else if (!readShort(table, words, i, line, error, unknown)) {
            return std::nullopt;
        }
    }
    if (!optionsEnded) line.operandsBeforeEnd = line.operands.size();
    return line;
}

const OptionSpec* findOption(OptionTable table, std::string_view name) {
    for (const OptionSpec& spec : table)
        if (spec.name == name) return &spec;
    return nullptr;
}

const OptionSpec* findOption(OptionTable table, char letter) {
    // The test against 0 keeps a letter of '\0' from matching the first option that has no short
    // name.
    for (const OptionSpec& spec : table)
        if (spec.shortName != 0 && spec.shortName == letter) return &spec;
    return nullptr;
}

namespace {

// The words of text in lines of at most width columns (a longer word stands alone); a "\n" in
// text starts a new line.
std::vector<std::string> wrapped(std::string_view text, size_t width) {
    // Starting with one empty line means empty text still yields a line, and lines.back() always
    // exists.
    std::vector<std::string> lines(1);
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            lines.emplace_back();
            ++at;
            continue;
        }
        // Spaces are dropped here and put back singly between words, so runs of them shrink to one
        // and a line never starts with one.
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::string_view word = text.substr(at, end - at);
        std::string& line = lines.back();
        // emplace_back may move the strings, so line is not used after it and the code goes back
        // to lines.back(). At width 10, a line of 7 and a word of 3 need 7 + 1 + 3 = 11 and are
        // split.
        if (!line.empty() && line.size() + 1 + word.size() > width) lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
        at = end;
    }
    return lines;
}

}  // namespace

std::string optionHelp(OptionTable table) {
    auto left = [](const OptionSpec& spec) {
        std::string text = spec.shortName != 0 ? std::string("  -") + spec.shortName + ", --"
                                               : std::string("      --");
        text += spec.name;
        if (spec.takesValue()) text += " " + std::string(spec.value);
        return text;
    };
    // Help texts start in one column, unless an option is so long that it would push them all
    // far right: such an option has its help on the next line. They wrap to fit 80 columns.
    constexpr size_t kWidest = 30;
    constexpr size_t kScreen = 79;
    // The column is the longest head of at most kWidest characters, plus two spaces. In
    // prismel-check's table "      --which-type NAME LINE" is the longest with 28, so help starts
    // after 30 characters and wraps at 79 - 30 = 49.
    size_t column = 0;
    for (const OptionSpec& spec : table)
        if (!spec.help.empty() && left(spec).size() <= kWidest)
            column = std::max(column, left(spec).size());
    column += 2;
    std::string text;
    for (const OptionSpec& spec : table) {
        if (spec.help.empty()) continue;
        std::string head = left(spec);
        // Only heads over kWidest get here, as the column leaves room for the others. If no head
        // fits, column is 2 and each goes on a line of its own.
        if (head.size() + 2 > column) {
            text += head + "\n" + std::string(column, ' ');
        } else {
            text += head + std::string(column - head.size(), ' ');
        }
        const std::vector<std::string> lines = wrapped(spec.help, kScreen - column);
        for (size_t k = 0; k < lines.size(); ++k)
            text += (k > 0 ? std::string(column, ' ') : std::string()) + lines[k] + "\n";
    }
    return text;
}

std::optional<long> parseInteger(std::string_view text, long low, long high) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so "12k" fails on ptr != end. It
    // takes a leading "-" but no "+" or space, and a number too large for long comes back as an
    // error in ec.
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tool_options
