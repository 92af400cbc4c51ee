// kestrel cat paints a diff as kestrel view does: each hunk's code in its file's language behind
// the diff's gutter, the changed bytes of paired lines on a background, and the diff's own
// colours where the file's type is unknown.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {
namespace {

// The attribute bytes of every line, as kestrel cat --format=attrs gives them (two hex digits
// a byte column).
std::vector<std::string> attrsOf(const std::string& name, const std::string& text) {
    ProcessResult run = runKestrel(
        {"cat", "--plugin", PRISMEL_PLUGIN, "--format=attrs", "--name", name, "-"}, text);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::string kDiff =
    "diff --git a/src/x.c b/src/x.c\n"
    "--- a/src/x.c\n"
    "+++ b/src/x.c\n"
    "@@ -1,2 +1,2 @@\n"
    " /* keep */ int a;\n"
    "-int x = 1; /* one */\n"
    "+int x = 2; /* one */\n";

TEST(DiffPainting, PaintsEachHunkInItsFilesLanguage) {
    const std::vector<std::string> code = attrsOf("x.c", "int x = 1; /* one */\n");
    const std::vector<std::string> diff = attrsOf("-", kDiff);
    ASSERT_EQ(code.size(), 1u);
    ASSERT_EQ(diff.size(), 7u);
    const std::string& removed = diff[5];
    const std::string& added = diff[6];
    // After the gutter column, the code's own colours, but for the changed digit ("1" / "2" at
    // code column 8) on a background.
    ASSERT_EQ(removed.size(), 2 + code[0].size());
    for (size_t column = 0; column < code[0].size() / 2; ++column) {
        const std::string want = code[0].substr(2 * column, 2);
        const std::string gotRemoved = removed.substr(2 + 2 * column, 2);
        const std::string gotAdded = added.substr(2 + 2 * column, 2);
        if (column == 8) {
            EXPECT_NE(gotRemoved[0], '0') << "the changed byte has a background";
            EXPECT_NE(gotAdded[0], '0');
            EXPECT_NE(gotRemoved, gotAdded);
        } else {
            EXPECT_EQ(gotRemoved, want) << "column " << column;
            EXPECT_EQ(gotAdded, want) << "column " << column;
        }
    }
    // The gutters differ (removed and added), and the headers keep the diff's colours.
    EXPECT_NE(removed.substr(0, 2), added.substr(0, 2));
}

// git log -p --color=always: git's colour codes give way to the painting of the same diff
// without them, byte for byte, in every format.
TEST(DiffPainting, ADiffGitColouredIsPaintedAsTheSameDiffWithout) {
    std::string coloured;
    std::istringstream lines(kDiff);
    for (std::string line; std::getline(lines, line);) {
        const char* color = line[0] == '+' ? "\x1b[32m" : line[0] == '-' ? "\x1b[31m" : "\x1b[1m";
        coloured += color + line + "\x1b[m\n";
    }
    for (const char* format : {"--format=attrs", "--format=ansi", "--format=html"}) {
        ProcessResult plain = runKestrel({"cat", "--plugin", PRISMEL_PLUGIN, format, "-"}, kDiff);
        ProcessResult fromGit =
            runKestrel({"cat", "--plugin", PRISMEL_PLUGIN, format, "-"}, coloured);
        EXPECT_EQ(fromGit.exitCode, 0) << fromGit.err;
        EXPECT_EQ(fromGit.out, plain.out) << format;
    }
    // Text that is no diff keeps what it holds.
    ProcessResult other = runKestrel(
        {"cat", "--plugin", PRISMEL_PLUGIN, "--format=plain", "-"}, "\x1b[31mred\x1b[m\n");
    EXPECT_EQ(other.out, "\x1b[31mred\x1b[m\n");
}

TEST(DiffPainting, KeepsTheDiffsColoursWhereTheFilesTypeIsUnknown) {
    std::string diff = kDiff;
    for (size_t at = diff.find("x.c"); at != std::string::npos; at = diff.find("x.c", at + 1))
        diff.replace(at, 3, "x.no-such-type");
    const std::vector<std::string> lines = attrsOf("-", diff);
    ASSERT_EQ(lines.size(), 7u);
    // One colour for the whole added line, as the diff type paints it.
    const std::string& added = lines[6];
    for (size_t k = 2; k + 2 <= added.size(); k += 2)
        EXPECT_EQ(added.substr(k, 2), added.substr(0, 2)) << added;
}

}  // namespace
}  // namespace kestrel_test
