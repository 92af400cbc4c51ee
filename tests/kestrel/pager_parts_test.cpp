// The parts that make kestrel view a pager: colour codes and overstrike in the input, less's
// options and $LESS, regular-expression search with its case rules, the & filter, compressed
// names, and the shape of a diff with the changed words of its paired lines.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "kestrel/decompress.h"
#include "kestrel/diff_layout.h"
#include "kestrel/filtered_lines.h"
#include "kestrel/less_options.h"
#include "kestrel/line_numbering.h"
#include "kestrel/mapped_text.h"
#include "kestrel/styled_line.h"
#include "kestrel/text_search.h"
#include "process_runner.h"

namespace kestrel_test {
namespace {

using kestrel::TextStyle;

// Small literal inputs go through one part at a time, and the results are compared with values
// worked out by hand. The decoder and option tests are tables run through parameterised fixtures,
// and a case's name becomes part of the test's name. The search tests call compiled patterns
// directly. The filter and decompression tests need real files, so they write them into a
// ScratchDir and open them through MappedText. The diff tests stay in memory: a fixed list of
// lines serves as the LineSource that DiffLayout reads. Lines, columns and code lines in the
// expected values count from 0.
TextStyle style(int16_t foreground, int16_t background = kestrel::kDefaultColor, bool bold = false,
                bool underline = false) {
    TextStyle s;
    s.foreground = foreground;
    s.background = background;
    s.bold = bold;
    s.underline = underline;
    return s;
}

// The offsets in `at` count bytes of the decoded text, not of `raw`. Only the bytes listed there
// have their style checked; with an empty list a case checks the text and the sizes alone.
struct StyledCase {
    const char* name;
    std::string raw;
    std::string text;                              // what is left
    std::vector<std::pair<size_t, TextStyle>> at;  // the style of some bytes of it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StyledCase. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const StyledCase& c, std::ostream* out) { *out << c.name; }

class StyledLineDecode : public testing::TestWithParam<StyledCase> {};

TEST_P(StyledLineDecode, TakesOutMarkupAndKeepsItsStyle) {
    const StyledCase& c = GetParam();
    const kestrel::StyledLine line = kestrel::decodeStyledLine(c.raw);
    EXPECT_EQ(line.text, c.text);
    // `styles` and `rawColumns` run parallel to `text`, one entry a byte and not one a character.
    // These are ASSERTs because the loop below indexes `styles`.
    ASSERT_EQ(line.styles.size(), line.text.size());
    ASSERT_EQ(line.rawColumns.size(), line.text.size());
    for (const auto& [byte, expected] : c.at) {
        // An offset past the decoded text fails the case here instead of reading beyond the
        // vector.
        ASSERT_LT(byte, line.styles.size());
        EXPECT_EQ(line.styles[byte], expected) << "byte " << byte;
    }
}

// A colour of -1 is that of text no colour code has touched. Code 91 is bright red, 8 + 1 = 9, and
// 22 takes away the bold but leaves that colour. True colour goes to the nearest place in the
// 6x6x6 cube: 255,0,0 gives 16 + 36*5 = 196. Overstrike works by whole characters: the two-byte
// letter struck twice leaves one letter, and both of its bytes are bold.
INSTANTIATE_TEST_SUITE_P(
    Table, StyledLineDecode,
    testing::Values(
        StyledCase{"git_colours", "\x1b[33mcommit\x1b[m x", "commit x",
                   {{0, style(3)}, {5, style(3)}, {6, TextStyle{}}}},
        StyledCase{"bold_and_bright", "\x1b[1;91mE\x1b[22mr", "Er",
                   {{0, style(9, -1, true)}, {1, style(9)}}},
        StyledCase{"palette_and_background", "\x1b[38;5;208;48;5;17mx", "x", {{0, style(208, 17)}}},
        StyledCase{"true_colour_to_cube", "\x1b[38;2;255;0;0mx", "x", {{0, style(196)}}},
        StyledCase{"overstrike_bold", "N\bNA\bAM\bME\bE", "NAME",
                   {{0, style(-1, -1, true)}, {3, style(-1, -1, true)}}},
        StyledCase{"overstrike_underline", "_\bf_\bi", "fi",
                   {{0, style(-1, -1, false, true)}, {1, style(-1, -1, false, true)}}},
        StyledCase{"overstrike_bold_underline", "_\bx\bx", "x", {{0, style(-1, -1, true, true)}}},
        StyledCase{"overstrike_utf8", "\xc3\xa9\b\xc3\xa9", "\xc3\xa9",
                   {{0, style(-1, -1, true)}, {1, style(-1, -1, true)}}},
        // Other sequences stay in the text, to be shown visibly.
        StyledCase{"other_sequences_stay", "a\x1b[2Jb\x1b]0;t\a", "a\x1b[2Jb\x1b]0;t\a",
                   {{0, TextStyle{}}}},
        StyledCase{"lone_backspace_stays", "a\b", "a\b", {}}),
    [](const testing::TestParamInfo<StyledCase>& info) { return std::string(info.param.name); });

TEST(StyledLineDecode, RemembersWhereEachByteWas) {
    const kestrel::StyledLine line = kestrel::decodeStyledLine("\x1b[1mab\x1b[0mc");
    // The first sequence fills raw bytes 0 to 3, so "a" and "b" were at 4 and 5; the second fills
    // 6 to 9, so "c" was at 10.
    EXPECT_EQ(line.rawColumns, (std::vector<uint32_t>{4, 5, 10}));
}

// ---- less's options ---------------------------------------------------------------------------

struct OptionsCase {
    const char* name;
    std::string less;  // $LESS
    std::vector<std::string> args;
    // Empty means that reading succeeded and viewing can start. A set value ends the run: 0 for
    // the help, 2 for a wrong option.
    std::optional<int> exit;  // the run ends here with this status
    // The cases fill these fields by position and leave off the tail that keeps its defaults.
    // Swapping two of the flags would still compile and silently change what the cases expect.
    bool quit = false, keep = false, chop = false, numbers = false;
    kestrel::SearchCase searchCase = kestrel::SearchCase::Exact;
    int tab = 8;
    std::vector<std::string> start = {};
    std::vector<std::string> files = {};
};

void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.name; }

class ViewOptionsRead : public testing::TestWithParam<OptionsCase> {};

TEST_P(ViewOptionsRead, AsLessReadsThem) {
    const OptionsCase& c = GetParam();
    kestrel::ViewOptions options;
    std::string error;
    EXPECT_EQ(kestrel::readViewOptions(c.less, c.args, options, error), c.exit);
    // A message belongs to status 2 only: both the help, with status 0, and a successful read must
    // leave `error` empty.
    EXPECT_EQ(error.empty(), c.exit != 2) << error;
    // This asks whether there is a status, not whether it is nonzero, so the help case with its 0
    // stops here too. Options are compared only when reading succeeded.
    if (c.exit) return;
    EXPECT_EQ(options.quitIfOneScreen, c.quit);
    EXPECT_EQ(options.keepScreen, c.keep);
    EXPECT_EQ(options.chop, c.chop);
    EXPECT_EQ(options.numbers, c.numbers);
    EXPECT_EQ(options.searchCase, c.searchCase);
    EXPECT_EQ(options.tab, c.tab);
    EXPECT_EQ(options.startCommands, c.start);
    EXPECT_EQ(options.files, c.files);
}

// $LESS is read before the arguments, so its "+G" comes first in the start commands. The same
// letter Q passes in $LESS but ends the run with 2 on the command line. Text after P belongs to
// the prompt, so its letters and blanks must not set options. A tab width may be joined to -x or
// be the next argument, and 0 is refused. After "--" even "-x" is a file name.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewOptionsRead,
    testing::Values(
        OptionsCase{"git_sets_FRX", "FRX", {}, std::nullopt, true, true},
        OptionsCase{"dashes_and_blanks", "-F -X", {"-S"}, std::nullopt, true, true, true},
        // man-db's LESS: a tab width run into other letters, then a prompt with blanks in it.
        OptionsCase{"man_db_prompt", "-ix8RmPm Manual page ls(1) ?ltline %lt?L/%L.:$", {},
                    std::nullopt, false, false, false, false, kestrel::SearchCase::Smart, 8},
        OptionsCase{"unknown_letters_in_LESS_pass", "QwK -y5 --no-such", {"a"}, std::nullopt,
                    false, false, false, false, kestrel::SearchCase::Exact, 8, {}, {"a"}},
        OptionsCase{"letters_run_together", "", {"-NSI", "-x4", "f.c"}, std::nullopt, false,
                    false, true, true, kestrel::SearchCase::Ignore, 4, {}, {"f.c"}},
        OptionsCase{"start_commands", "+G", {"+42", "+/int x", "a", "b"}, std::nullopt, false,
                    false, false, false, kestrel::SearchCase::Exact, 8,
                    {"G", "42", "/int x"}, {"a", "b"}},
        OptionsCase{"long_forms", "", {"--tabs=2", "--number", "--", "-x"}, std::nullopt, false,
                    false, false, true, kestrel::SearchCase::Exact, 2, {}, {"-x"}},
        OptionsCase{"unknown_letter_on_the_command_line", "", {"-Q"}, 2},
        OptionsCase{"bad_tab_width", "", {"-x", "0"}, 2},
        OptionsCase{"help", "", {"--help"}, 0}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

// ---- search -------------------------------------------------------------------------------------

TEST(TextSearch, TakesExtendedPatternsAndTheCaseRules) {
    // `at` is the byte where the match starts, or empty for no match. In "bar foo" the pattern
    // "(foo|bar)$" has to give 4 and not 0, since "$" applies to both alternatives and "bar" does
    // not end the line.
    struct Case {
        std::string pattern;
        kestrel::SearchCase rule;
        std::string line;
        std::optional<size_t> at;
    } cases[] = {
        {"ab+c", kestrel::SearchCase::Exact, "xx abbbc", 3},
        {"(foo|bar)$", kestrel::SearchCase::Exact, "bar foo", 4},
        {"^foo", kestrel::SearchCase::Exact, "a foo", std::nullopt},
        {"error", kestrel::SearchCase::Smart, "An ERROR here", 3},       // no capitals: any case
        {"Error", kestrel::SearchCase::Smart, "An ERROR here", std::nullopt},  // capitals: exact
        {"Error", kestrel::SearchCase::Ignore, "An ERROR here", 3},
        {"error", kestrel::SearchCase::Exact, "An ERROR here", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        auto search = kestrel::TextSearch::compile(c.pattern, c.rule, error);
        ASSERT_TRUE(search) << c.pattern << ": " << error;
        auto found = search->findIn(c.line);
        EXPECT_EQ(found ? std::optional<size_t>(found->begin) : std::nullopt, c.at) << c.pattern;
    }
    std::string error;
    // A pattern that does not compile yields no search object, and the reason is in `error`.
    EXPECT_FALSE(kestrel::TextSearch::compile("a(", kestrel::SearchCase::Exact, error));
    EXPECT_FALSE(error.empty());
}

TEST(TextSearch, FindsFromAColumnAndBackwards) {
    std::string error;
    auto search = kestrel::TextSearch::compile("o+", kestrel::SearchCase::Exact, error);
    ASSERT_TRUE(search);
    const std::string line = "foo boo zoo";
    // The "o" runs in this line start at 1, 5 and 9, so a search from column 3 passes over the
    // first one.
    EXPECT_EQ(search->findIn(line, 3)->begin, 5u);
    EXPECT_EQ(search->findLastIn(line, 9)->begin, 5u);  // the one at 9 does not start before 9
    // The limit is exclusive: the first match starts at 1, which is not before 1.
    EXPECT_FALSE(search->findLastIn(line, 1));
    // Each run of "o" is one match, not one for each letter. `end` is one past the last byte, so
    // the last match, 9 to 11, ends at the line's length.
    const std::vector<kestrel::TextMatch> all = search->allIn(line);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].begin, 9u);
    EXPECT_EQ(all[2].end, 11u);
    // "^" holds at the line's start only, also when the search starts later.
    auto start = kestrel::TextSearch::compile("^b", kestrel::SearchCase::Exact, error);
    EXPECT_FALSE(start->findIn("ab", 1));
}

TEST(FilteredLines, KeepsTheMatchingLinesByTheirTextAsShown) {
    ScratchDir dir;
    writeFile(dir / "f.txt", "apple\nberry\n\x1b[31mapricot\x1b[m\ncherry\nape\n");
    std::string error;
    auto text = kestrel::MappedText::open((dir / "f.txt").string(), error);
    ASSERT_TRUE(text) << error;
    kestrel::LineNumbering numbering(*text);
    // The filter is built on the numbering and that on the text, so the three are declared in this
    // order and destroyed in the reverse one.
    kestrel::FilteredLines filter(numbering, kestrel::TextSearch::compile("^ap", kestrel::SearchCase::Exact, error));
    EXPECT_EQ(*filter.line(0), "apple");
    EXPECT_EQ(filter.fileLine(1), 2);  // the colour codes do not hide its start
    EXPECT_EQ(filter.fileLine(2), 4);
    EXPECT_FALSE(filter.line(3));
    EXPECT_EQ(filter.lastLine(), 2);
}

// Only the last suffix counts and only that one is removed: "ls.1.gz" keeps its ".1", from which
// the type can be told. A name that is nothing but a suffix stays whole, so the result is not
// empty. An unknown suffix gives a null pointer for the program.
TEST(Decompress, NamesTheTypeByTheNameWithoutTheSuffix) {
    EXPECT_EQ(kestrel::withoutCompressionSuffix("man/ls.1.gz"), "man/ls.1");
    EXPECT_EQ(kestrel::withoutCompressionSuffix("x.c.zst"), "x.c");
    EXPECT_EQ(kestrel::withoutCompressionSuffix("x.c"), "x.c");
    EXPECT_EQ(kestrel::withoutCompressionSuffix(".gz"), ".gz");
    EXPECT_STREQ(kestrel::decompressorFor("a.tar.xz"), "xz");
    EXPECT_STREQ(kestrel::decompressorFor("a.bz2"), "bzip2");
    EXPECT_EQ(kestrel::decompressorFor("a.gzip"), nullptr);
}

TEST(Decompress, ShowsACompressedFileAsItsContent) {
    ScratchDir dir;
    std::string text;
    for (int n = 0; n < 5000; ++n) text += "line " + std::to_string(n) + "\n";
    writeFile(dir / "f.txt", text);
    for (const std::string program : {"gzip", "xz", "bzip2", "zstd"}) {
        const std::string suffix = program == "gzip"   ? ".gz"
                                   : program == "xz"    ? ".xz"
                                   : program == "bzip2" ? ".bz2"
                                                        : ".zst";
        const std::string packed = (dir / ("f.txt" + suffix)).string();
        // The arguments after the script become $0 and $1, so the shell does not parse the paths
        // as part of the script. A program that is not installed makes the shell's status nonzero
        // and stops the test here.
        ASSERT_EQ(runProcess({"/bin/sh", "-c", program + " -c \"$0\" > \"$1\"",
                              (dir / "f.txt").string(), packed})
                      .exitCode,
                  0);
        std::string error;
        auto shown = kestrel::MappedText::open(packed, error);
        ASSERT_TRUE(shown) << error;
        while (shown->streaming()) shown->pump(1000);
        // The comparison waits until `streaming` is false, since the unpacked content arrives
        // piece by piece through `pump`.
        EXPECT_EQ(shown->bytes(), text) << program;
    }
}

// ---- diffs --------------------------------------------------------------------------------------

// A source of fixed lines.
class Lines final : public kestrel::LineSource {
public:
    explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // An empty result marks the end of the text. The view returned points into `lines_`, so this
    // object has to outlive whatever reads from it.
    std::optional<std::string_view> line(long n) override {
        if (n < 0 || n >= static_cast<long>(lines_.size())) return std::nullopt;
        return lines_[static_cast<size_t>(n)];
    }

private:
    std::vector<std::string> lines_;
};

// The tests below name these lines by the numbers at their right, so an inserted line shifts their
// expectations. The counts in the hunk headers matter too: "-10,2 +10,3" is used up by two context
// lines and one added line, and a count left out, as in "+1", means 1.
const std::vector<std::string> kGitLog = {
    "commit 0123456789abcdef",          // 0
    "",                                 // 1
    "    Change the answer",            // 2
    "",                                 // 3
    "diff --git a/src/x.c b/src/x.c",   // 4
    "index 1111111..2222222 100644",    // 5
    "--- a/src/x.c",                    // 6
    "+++ b/src/x.c",                    // 7
    "@@ -1,3 +1,3 @@ int main(void)",    // 8
    " /* the answer",                   // 9
    "-int x = 41;",                     // 10
    "+int x = 42;",                     // 11
    " */",                              // 12
    "@@ -10,2 +10,3 @@",                // 13
    " a();",                            // 14
    "+b();",                            // 15
    " c();",                            // 16
    "-- ",                              // 17: past the hunk's counts, not a removed line
    "diff --git a/doc/y.py b/doc/y.py", // 18
    "new file mode 100644",             // 19
    "--- /dev/null",                    // 20
    "+++ b/doc/y.py",                   // 21
    "@@ -0,0 +1 @@",                    // 22
    "+print(1)",                        // 23
};

// The name "-" tells nothing, so the lines must decide: file headers with a hunk header are
// enough, even without a "diff --git" line. Lines that merely begin with "-" or "+" are not, but a
// ".patch" name settles it whatever the text holds.
TEST(DiffLayout, TellsADiffByItsNameOrItsLines) {
    Lines log(kGitLog);
    EXPECT_TRUE(kestrel::DiffLayout::looksLikeDiff(log, "-"));
    Lines plain({"--- a", "+++ b", "@@ -1 +1 @@", "-x", "+y"});
    EXPECT_TRUE(kestrel::DiffLayout::looksLikeDiff(plain, "-"));
    Lines prose({"a list:", "- one", "+ two"});
    EXPECT_FALSE(kestrel::DiffLayout::looksLikeDiff(prose, "notes.txt"));
    EXPECT_TRUE(kestrel::DiffLayout::looksLikeDiff(prose, "fix.patch"));
}

TEST(DiffLayout, KnowsEachLineAndTheFileItsHunkBelongsTo) {
    Lines log(kGitLog);
    kestrel::DiffLayout layout(log);
    using Kind = kestrel::DiffLineKind;
    const std::map<long, Kind> kinds = {
        {0, Kind::Other},       {2, Kind::Other},   {4, Kind::FileHeader}, {5, Kind::FileHeader},
        {7, Kind::FileHeader},  {8, Kind::HunkHeader}, {9, Kind::Context}, {10, Kind::Removed},
        {11, Kind::Added},      {13, Kind::HunkHeader}, {15, Kind::Added}, {17, Kind::Other},
        {19, Kind::FileHeader}, {21, Kind::FileHeader}, {23, Kind::Added},
    };
    for (const auto& [line, kind] : kinds) EXPECT_EQ(layout.info(line).kind, kind) << line;
    // The second hunk's code goes on from the first's: one stream of code a file.
    EXPECT_EQ(layout.info(9).codeLine, 0);
    EXPECT_EQ(layout.info(14).codeLine, 4);
    EXPECT_EQ(layout.info(16).codeLine, 6);
    // The way back, from a file's index and a code line to the line of the diff.
    EXPECT_EQ(layout.diffLineOf(0, 4), 14);
    EXPECT_EQ(layout.fileName(layout.info(9).file), "src/x.c");
    EXPECT_EQ(layout.fileName(layout.info(23).file), "doc/y.py");
    // Each file has its own stream, so the count starts again at 0.
    EXPECT_EQ(layout.info(23).codeLine, 0);
}

TEST(DiffLayout, SetsApartTheWordsThatChangedInPairedLines) {
    Lines diff({"--- a.c", "+++ a.c", "@@ -1,3 +1,3 @@",
                "-int total = count + 1;", "-unrelated();",
                "+completely_different_call(a, b, c);", "+int total = count + 2;"});
    kestrel::DiffLayout layout(diff);
    auto removed = layout.changedBytes(3);
    ASSERT_EQ(removed.size(), 1u);
    // Code columns (after the "-"): "1" of "count + 1;".
    EXPECT_EQ(std::string(std::string_view(*diff.line(3)).substr(1 + removed[0].begin,
                                                                 removed[0].end - removed[0].begin)),
              "1");
    auto added = layout.changedBytes(6);  // paired by likeness, not by place
    ASSERT_EQ(added.size(), 1u);
    // Both changed digits stand at code column 20, and the ranges cover that one byte, not the
    // whole line.
    EXPECT_EQ(added[0].begin, removed[0].begin);
    // Lines without a like partner have nothing set apart.
    EXPECT_TRUE(layout.changedBytes(4).empty());
    EXPECT_TRUE(layout.changedBytes(5).empty());
}

}  // namespace
}  // namespace kestrel_test
