// The shared command-line reader: how words become options and operands, the errors it gives
// (quoting what was typed), and the --help lines the same table makes.
#include "tools/options/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tool_options {
namespace {

constexpr OptionSpec kTable[] = {
    {"number", 'n', "", "line numbers"},
    {"plain", 'p', "", "no colour"},
    {"line-range", 'r', "A:B", "lines A to B"},
    {"theme", 0, "NAME", "colour theme\nsecond line"},
    {"colour", 0, "WHEN", ""},
    {"which", 'w', "NAME LINE", "two values"},
};

// Options as "name=value" (flags: "name"), then "|" and the operands.
std::string read(const std::vector<std::string>& words, std::string& error) {
    auto line = readCommandLine(kTable, words, error);
    if (!line) return "error";
    std::string text;
    for (const GivenOption& option : line->options) {
        text += std::string(option.spec->name) + (option.spec->takesValue() ? "=" + option.value : "") +
                "(" + option.typed + ") ";
        if (option.spec->valueCount() > 1) {
            EXPECT_EQ(option.values.size(), option.spec->valueCount());
        }
    }
    text += "|";
    for (const std::string& operand : line->operands) text += " " + operand;
    return text;
}

TEST(OptionTable, ReadsEveryFormOfTheWords) {
    struct Case {
        std::vector<std::string> words;
        std::string expected;
    } cases[] = {
        {{"-n", "file"}, "number(-n) | file"},
        {{"-pn"}, "plain(-p) number(-n) |"},
        {{"--line-range=2:3"}, "line-range=2:3(--line-range) |"},
        {{"--line-range", "2:3", "x"}, "line-range=2:3(--line-range) | x"},
        {{"-r2:3"}, "line-range=2:3(-r) |"},
        {{"-r", "2:3"}, "line-range=2:3(-r) |"},
        // A bundle ends at the first letter with a value, which takes the rest of the word.
        {{"-pnr5"}, "plain(-p) number(-n) line-range=5(-r) |"},
        {{"-pr", "5"}, "plain(-p) line-range=5(-r) |"},
        // A value may itself begin with a dash; an empty value is a value.
        {{"--theme", "-n"}, "theme=-n(--theme) |"},
        {{"--theme="}, "theme=(--theme) |"},
        // "--" ends the options; "-" is an operand.
        {{"--", "-n", "--theme"}, "| -n --theme"},
        {{"-", "-n"}, "number(-n) | -"},
        {{"a", "-n", "b"}, "number(-n) | a b"},
        // An option of two values takes them from the words that follow.
        {{"--which", "a.c", "int x;", "f"}, "which=a.c(--which) | f"},
        {{"--which=a.c", "int x;"}, "which=a.c(--which) |"},
        {{"-wa.c", "x"}, "which=a.c(-w) |"},
        // An option left out of --help is still read.
        {{"--colour=never"}, "colour=never(--colour) |"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::string shown;
        for (const std::string& w : c.words) shown += w + " ";
        EXPECT_EQ(read(c.words, error), c.expected) << shown << error;
    }
}

TEST(OptionTable, ErrorsQuoteWhatWasTyped) {
    struct Case {
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=3"}, "unknown option '--bogus=3'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-pxn"}, "unknown option '-x' in '-pxn'"},
        {{"--number=3"}, "option '--number' takes no value (in '--number=3')"},
        {{"--theme"}, "option '--theme' needs a value"},
        {{"-pr"}, "option '-r' needs a value"},
        {{"--which", "a.c"}, "option '--which' needs NAME LINE"},
        // Prefixes are not guessed: a later option could make them ambiguous.
        {{"--num"}, "unknown option '--num'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(read(c.words, error), "error") << c.words[0];
        EXPECT_EQ(error, c.error);
    }
}

TEST(OptionTable, SaysWhichOperandsCameBeforeTheEnd) {
    std::string error;
    auto ended = readCommandLine(kTable, {"+G", "a", "--", "+b", "-n"}, error);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->operands, (std::vector<std::string>{"+G", "a", "+b", "-n"}));
    EXPECT_EQ(ended->operandsBeforeEnd, 2u);
    auto whole = readCommandLine(kTable, {"x", "-n", "y"}, error);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->operandsBeforeEnd, 2u);
}

TEST(OptionTable, PassesOverUnknownOptionsWhenAsked) {
    std::string error;
    auto line = readCommandLine(kTable, {"-pQn", "--bogus", "--theme", "x", "file"}, error,
                                UnknownOptions::PassOver);
    ASSERT_TRUE(line) << error;
    ASSERT_EQ(line->options.size(), 3u);
    EXPECT_TRUE(line->options[0].is("plain"));
    EXPECT_TRUE(line->options[1].is("number"));
    EXPECT_EQ(line->options[2].value, "x");
    EXPECT_EQ(line->operands, std::vector<std::string>{"file"});
    // Faults of known options still count.
    EXPECT_FALSE(readCommandLine(kTable, {"--number=2"}, error, UnknownOptions::PassOver));
}

TEST(OptionTable, HelpListsWhatTheReaderTakes) {
    EXPECT_EQ(optionHelp(kTable),
              "  -n, --number           line numbers\n"
              "  -p, --plain            no colour\n"
              "  -r, --line-range A:B   lines A to B\n"
              "      --theme NAME       colour theme\n"
              "                         second line\n"
              "  -w, --which NAME LINE  two values\n");
}

TEST(OptionTable, HelpWrapsToEightyColumns) {
    static constexpr OptionSpec kLong[] = {
        {"style", 0, "LIST",
         "what to draw around the text, comma-separated: numbers, header, grid, changes, plain "
         "or full, with a word far too long to fit anywhere: "
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij"},
    };
    const std::string help = optionHelp(kLong);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(help.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << help;
    EXPECT_EQ(lines[0], "      --style LIST  what to draw around the text, comma-separated: numbers,");
    EXPECT_EQ(lines[1], "                    header, grid, changes, plain or full, with a word far too");
    EXPECT_EQ(lines[2], "                    long to fit anywhere:");
    // A word longer than the room stands alone on its line; every other line fits.
    EXPECT_EQ(lines[3], std::string(20, ' ') + "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij");
    for (size_t k = 0; k < 3; ++k) EXPECT_LE(lines[k].size(), 79u);
}

TEST(OptionTable, IntegersAreWholeAndInRange) {
    EXPECT_EQ(parseInteger("42", 0, 100), 42);
    EXPECT_EQ(parseInteger("0", 0, 100), 0);
    for (const char* bad : {"", "-1", "101", "4x", " 4", "+4", "0x10"})
        EXPECT_FALSE(parseInteger(bad, 0, 100)) << bad;
}

}  // namespace
}  // namespace tool_options
