// kestrel cat with the real plug-in and the small colour set of fixtures/basic: the attributes
// the plug-in paints for comments, numbers, keywords and bracket pairs, across page boundaries
// and past the type's line-length cap, and what happens when the colour set does not load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {
namespace {

namespace fs = std::filesystem;

// A plug-in folder: prismel.so with the given colour set beside it (none when empty).
class PluginFolder {
public:
    explicit PluginFolder(const std::string& colorSet) {
        fs::copy_file(PRISMEL_PLUGIN, dir_ / "prismel.so");
        if (!colorSet.empty()) writeFile(dir_ / "colorset.hrc", colorSet);
    }
    std::string plugin() const { return (dir_ / "prismel.so").string(); }
    std::string colorSet() const { return (dir_ / "colorset.hrc").string(); }
    std::string file(const std::string& name, const std::string& text) const {
        writeFile(dir_ / name, text);
        return (dir_ / name).string();
    }

private:
    ScratchDir dir_;
};

std::string basicColorSet() { return readFile(TEST_SOURCE_DIR "/fixtures/basic/colorset.hrc"); }

std::string attrsOf(const PluginFolder& folder, const std::string& file,
                    const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{"cat", "--plugin", folder.plugin(), "--format=attrs"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    auto result = runKestrel(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result.out;
}

// 07 is the type's default colour, 02 the comment, 0e numbers, 0b keywords, 4f brackets.
TEST(KestrelPluginAttrs, PaintsCommentsNumbersAndKeywords) {
    PluginFolder folder(basicColorSet());
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> options;
        std::vector<std::string> attrs;
    } cases[] = {
        {{"a /* 1 */ if"}, {}, {"070702020202020202070b0b"}},
        {{"x 42 y", "while(ifx)"}, {}, {"07070e0e0707", "0b0b0b0b0b0707070707"}},
        // A comment that spans lines, with pages of two lines: the block found on the first
        // page is still open where the second page starts.
        {{"/* a", "b", "c */ 5", "9"}, {"--height", "2"}, {"02020202", "02", "02020202070e", "0e"}},
        // Past the type's cap of 12 columns the line is shown uncoloured.
        {{"1234567890123456"}, {}, {"0e0e0e0e0e0e0e0e0e0e0e0e07070707"}},
        // Without a cursor no bracket is painted.
        {{"f(a(b)c)"}, {}, {"0707070707070707"}},
        // The partner of the '(' under the cursor, not the nearer ')'.
        {{"f(a(b)c)"}, {"--cursor", "1:2"}, {"074f07070707074f"}},
        // Cursor just right of a ')' with no bracket under it.
        {{"(x) "}, {"--cursor", "1:4"}, {"4f074f07"}},
        // A partner on the next page is painted when that page is shown.
        {{"x", "g(", ")"}, {"--height", "2", "--cursor", "2:2"}, {"07", "074f", "4f"}},
    };
    for (const Case& c : cases) {
        std::string text, expected;
        for (const auto& line : c.lines) text += line + "\n";
        for (const auto& line : c.attrs) expected += line + "\n";
        std::string file = folder.file("case.tst", text);
        EXPECT_EQ(attrsOf(folder, file, c.options), expected) << text;
    }
}

TEST(KestrelPluginAttrs, LeavesFilesOfNoTypeUnpainted) {
    PluginFolder folder(basicColorSet());
    std::string file = folder.file("other.txt", "if 42\n");
    EXPECT_EQ(attrsOf(folder, file), "0000000000\n");
}

TEST(KestrelPluginAttrs, PaintsEveryRowOfTallPages) {
    // 150 lines on one page: rows 100 and below are painted too, whether the plug-in's region
    // table grows with the window or kestrel falls back to pages of 100 rows.
    PluginFolder folder(basicColorSet());
    std::string text, expected;
    for (int n = 0; n < 150; ++n) {
        text += "x 42\n";
        expected += "07070e0e\n";
    }
    EXPECT_EQ(attrsOf(folder, folder.file("tall.tst", text)), expected);
}

// The basic colour set with a catch-all type that chooses "tst" by a first line "#!tst".
std::string colorSetWithSwitch() {
    std::string colorSet = basicColorSet();
    colorSet.replace(colorSet.find("</Prismel>"), 10,
                     "  <type descr=\"Any file\" name=\"any\" exts=\"/./\">\n"
                     "    <switch match=\"/^#!tst/\" type=\"tst\"/>\n    <scheme value=\"comment\"></scheme>\n"
                     "  </type>\n</Prismel>\n");
    return colorSet;
}

TEST(KestrelPluginAttrs, ChoosesTheTypeOfStandardInputAndByName) {
    PluginFolder folder(colorSetWithSwitch());
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        // Standard input: the type comes from the first line.
        {{"-"}, "#!tst\nif 4\n", "0707070707\n0b0b070e\n"},
        {{}, "#!tst\nif 4\n", "0707070707\n0b0b070e\n"},
        {{"-"}, "if 4\n", "07070707\n"},  // the catch-all type: default colour only
        // -l picks the type by its name, also for standard input.
        {{"-l", "tst", "-"}, "if 4\n", "0b0b070e\n"},
        {{"--language=tst"}, "if 4\n", "0b0b070e\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"cat", "--plugin", folder.plugin(), "--format=attrs"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = runKestrel(args, c.input);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.out) << c.input;
    }
    auto list = runKestrel({"cat", "--plugin", folder.plugin(), "--list-languages"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out,
              "default     Defaults              /\\.never-chosen$/\n"
              "tst         Test language         /\\.tst$/\n"
              "any         Any file              /./\n");
}

TEST(KestrelPluginErrors, ReportsTheColourSetsProblemsOnce) {
    // Two faults the loader goes past: a pattern that does not compile and a missing file.
    std::string colorSet = basicColorSet();
    colorSet.replace(colorSet.find("</Prismel>"), 10,
                     "  <type name=\"bad\" exts=\"/(/\"><scheme value=\"comment\"/><load value=\"missing.hrc\"/></type>\n</Prismel>\n");
    PluginFolder folder(colorSet);
    std::string a = folder.file("a.tst", "if 42\n");
    std::string b = folder.file("b.tst", "7\n");
    auto result = runKestrel({"cat", "--plugin", folder.plugin(), "--format=attrs", a, b});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "0b0b070e0e\n0e\n");  // it goes on
    EXPECT_EQ(result.err, "kestrel: warning: colour set has 2 problems; run prismel-check " + folder.colorSet() + "\n");
}

TEST(KestrelPluginAnsi, UsesTheTerminalsOwnColoursForTheDefaults) {
    PluginFolder folder(basicColorSet());
    std::string file = folder.file("a.tst", "x 42 if\n");
    auto result = runKestrel({"cat", "--plugin", folder.plugin(), "--format=ansi", file});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "x \x1b[93;49m42\x1b[0m \x1b[96;49mif\x1b[0m\n");
}

TEST(KestrelPluginErrors, WarnsWhenTheColourSetDidNotLoad) {
    struct Case {
        std::string colorSet;
        std::string reason;
    } cases[] = {
        {"", "No such file or directory"},
        {"<scheme name=\"x\"></scheme>\n", "it has no Prismel element"},
    };
    for (const Case& c : cases) {
        PluginFolder folder(c.colorSet);
        std::string file = folder.file("a.tst", "if 42\n");
        auto result = runKestrel({"cat", "--plugin", folder.plugin(), "--format=plain", file});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "if 42\n");
        EXPECT_EQ(result.err, "kestrel: warning: the colour set '" + folder.colorSet() + "' did not load (" +
                                  c.reason + "); files are shown uncoloured\n");
    }
}

}  // namespace
}  // namespace kestrel_test
