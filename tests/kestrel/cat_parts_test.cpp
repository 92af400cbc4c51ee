// The pieces of kestrel cat that read text of their own: line ranges, git's hunk headers, the
// terminal's answer about its background, --map-syntax globs.
#include <gtest/gtest.h>

#include <string>

#include "kestrel/git_changes.h"
#include "kestrel/line_ranges.h"
#include "kestrel/syntax_map.h"
#include "kestrel/terminal_background.h"

namespace kestrel {
namespace {

// Feeds literal strings to four parsers and compares what they return, so no git, terminal or
// kestrel process is needed. Text that can't be read must come back as an empty result rather than
// a guess. The range and terminal tables need a value for that case: a first line of 0, or a light
// of -1. The tests share only this constant, the last line of an open range such as "3:".
constexpr long kEnd = std::numeric_limits<long>::max();

TEST(LineRanges, ReadEveryForm) {
    struct Case {
        const char* text;
        long first, last;  // 0, 0: refused
    } cases[] = {
        {"2:5", 2, 5},   {"3:", 3, kEnd}, {":4", 1, 4}, {"7", 7, 7},   {"5:+2", 5, 7},
        {"5:+0", 5, 5},  {"5:5", 5, 5},   {"5:2", 0, 0}, {":", 0, 0},  {"0:3", 0, 0},
        {"a:3", 0, 0},   {":+2", 0, 0},   {"", 0, 0},    {"2:x", 0, 0}, {"-1", 0, 0},
    };
    for (const Case& c : cases) {
        auto range = parseLineRange(c.text);
        // Lines count from 1 ("0:3" is refused), so 0 is free to mark a refusal.
        if (c.first == 0) {
            EXPECT_FALSE(range) << c.text;
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference the range.
        ASSERT_TRUE(range) << c.text;
        EXPECT_EQ(range->first, c.first) << c.text;
        EXPECT_EQ(range->last, c.last) << c.text;
    }
    LineSelection selection;
    EXPECT_TRUE(selection.contains(9, true));
    EXPECT_FALSE(selection.contains(9, false));
    EXPECT_FALSE(selection.endsBefore(1));
    selection.add({2, 3});
    selection.add({6, 6});
    EXPECT_FALSE(selection.contains(1, true));
    EXPECT_TRUE(selection.contains(3, true));
    EXPECT_FALSE(selection.contains(4, true));
    EXPECT_TRUE(selection.contains(6, false));
    EXPECT_FALSE(selection.endsBefore(6));
    EXPECT_TRUE(selection.endsBefore(7));
}

// Marks come from the header's counts: the last hunk has no body and still marks 20 to 22. A
// missing count means 1. With a new count of 0, "+9,0" names the line before the gap, so the mark
// falls on 10.
TEST(GitChanges, MarksFromHunkHeaders) {
    const std::string diff =
        "diff --git a/f b/f\n"
        "--- a/f\n+++ b/f\n"
        "@@ -2 +2 @@\n-b\n+B\n"          // line 2 changed
        "@@ -4,0 +5,2 @@\n+x\n+y\n"      // lines 5 and 6 added
        "@@ -8,2 +9,0 @@\n-g\n-h\n"      // two lines removed after line 9
        "@@ -20,2 +20,3 @@ int f()\n";  // three lines where two were
    LineChanges changes = changesFromDiff(diff);
    LineChanges expected{{2, LineChange::Modified}, {5, LineChange::Added},
                         {6, LineChange::Added},    {10, LineChange::RemovedAbove},
                         {20, LineChange::Modified}, {21, LineChange::Modified},
                         {22, LineChange::Modified}};
    EXPECT_EQ(changes, expected);
    EXPECT_TRUE(changesFromDiff("").empty());
    EXPECT_TRUE(changesFromDiff("@@ -x +y @@\n").empty());
}

// Parts are scaled by their digit count: fd is 253 of 255, but would be nearly black if measured
// against ffff.
TEST(TerminalBackground, ReadsTheAnswer) {
    struct Case {
        const char* answer;
        int light;  // 1 light, 0 dark, -1 no answer
    } cases[] = {
        {"\x1b]11;rgb:ffff/ffff/ffff\a", 1},
        {"\x1b]11;rgb:0000/0000/0000\x1b\\", 0},
        {"\x1b]11;rgb:fd/f6/e3\a", 1},          // Solarized's light background, two digits
        {"\x1b]11;rgb:2828/2828/2828\a", 0},
        {"\x1b]11;rgb:ffff/ffff\a", -1},
        {"\x1b]11;rgb:ffff/ffff/ffff", -1},      // not ended yet
        {"\x1b]11;rgb:zz/00/00\a", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        // No value becomes -1, so an unreadable answer can't pass for dark.
        auto light = isLightAnswer(c.answer);
        EXPECT_EQ(light ? (*light ? 1 : 0) : -1, c.light) << c.answer + 1;
    }
}

TEST(SyntaxMap, LastFittingGlobWins) {
    EXPECT_FALSE(parseSyntaxMapping("nocolon"));
    EXPECT_FALSE(parseSyntaxMapping(":ini"));
    EXPECT_FALSE(parseSyntaxMapping("*.conf:"));
    // "etc/site.conf" fits the first and third globs, and the third wins.
    std::vector<SyntaxMapping> map{*parseSyntaxMapping("*.conf:ini"),
                                   *parseSyntaxMapping("Jenkinsfile:groovy"),
                                   *parseSyntaxMapping("etc/*.conf:shell")};
    EXPECT_EQ(mappedType(map, "/srv/site.conf"), "ini");
    EXPECT_EQ(mappedType(map, "etc/site.conf"), "shell");
    // A glob without a slash fits a file in any folder.
    EXPECT_EQ(mappedType(map, "ci/Jenkinsfile"), "groovy");
    EXPECT_FALSE(mappedType(map, "site.conf.bak"));
}

}  // namespace
}  // namespace kestrel
