// kestrel view in a real terminal (tmux): moving and scrolling, the refresh sent for every move,
// the bracket pair painted at the cursor, resizing, and a clean exit on q.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"
#include "tmux_session.h"

namespace kestrel_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> rowsOf(const std::string& screen) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

std::string lastLine(const std::string& text) {
    std::vector<std::string> rows = rowsOf(text);
    return rows.empty() ? std::string() : rows.back();
}

std::string viewCommand(const fs::path& plugin, const fs::path& file) {
    return PROJECT_BINARY_DIR "/bin/kestrel view --plugin " + plugin.string() + " " + file.string();
}

TEST(KestrelView, MovesScrollsAndRefreshesOnEveryMove) {
    // The stand-in plug-in logs every refresh it gets.
    ScratchDir dir;
    fs::copy_file(PROBE_PLUGIN, dir / "probe.so");
    writeFile(dir / "colorset.hrc", "<Prismel></Prismel>\n");
    std::string text;
    for (int n = 1; n <= 100; ++n) text += "line " + std::to_string(n) + "\n";
    writeFile(dir / "long.txt", text);
    TmuxSession view(viewCommand(dir / "probe.so", dir / "long.txt"), 60, 10);  // 9 text rows

    ASSERT_TRUE(view.waitForText("line 1/100, col 1")) << view.screen();
    EXPECT_EQ(rowsOf(view.screen())[0], "line 1");

    view.sendKeys({"C-End"});
    ASSERT_TRUE(view.waitForText("line 100/100, col 9")) << view.screen();
    std::vector<std::string> rows = rowsOf(view.screen());
    EXPECT_EQ(rows[8], "line 100");
    EXPECT_EQ(rows[0], "line 92");
    EXPECT_EQ(lastLine(readFile(dir / "probe.log")), "top=91 height=9 width=60 cursor=99:8 name=" +
                                                         (dir / "long.txt").string());

    view.sendKeys({"C-Home"});
    ASSERT_TRUE(view.waitForText("line 1/100, col 1")) << view.screen();
    view.sendKeys({"PageDown"});
    ASSERT_TRUE(view.waitForText("line 10/100")) << view.screen();
    view.sendKeys({"Down", "Right", "Right"});
    ASSERT_TRUE(view.waitForText("line 11/100, col 3")) << view.screen();
    EXPECT_EQ(lastLine(readFile(dir / "probe.log")).substr(0, 33), "top=9 height=9 width=60 cursor=10");

    // The prompt's line, like a count's, is shown at the top of the window.
    view.sendKeys({":", "50", "Enter"});
    ASSERT_TRUE(view.waitForText("line 50/100, col 1")) << view.screen();
    EXPECT_EQ(rowsOf(view.screen())[0], "line 50");
    view.sendKeys({"/", "e 77", "Enter"});
    ASSERT_TRUE(view.waitForText("line 77/100, col 4")) << view.screen();

    // A smaller terminal: the status line moves to the new last row.
    view.resize(40, 6);
    ASSERT_TRUE(view.waitFor([](const std::string& s) {
        std::vector<std::string> r = rowsOf(s);
        return r.size() == 6 && r[5].find("line 77/100") != std::string::npos;
    })) << view.screen();
    EXPECT_NE(lastLine(readFile(dir / "probe.log")).find("height=5 width=40"), std::string::npos);

    view.sendKeys({"q"});
    EXPECT_EQ(view.waitForExit(), 0);
}

TEST(KestrelView, PaintsTheBracketPairAtTheCursor) {
    ScratchDir dir;
    fs::copy_file(PRISMEL_PLUGIN, dir / "prismel.so");
    fs::copy_file(TEST_SOURCE_DIR "/fixtures/basic/colorset.hrc", dir / "colorset.hrc");
    writeFile(dir / "pair.tst", "f(a(b)c)\nx 42\n");
    TmuxSession view(viewCommand(dir / "prismel.so", dir / "pair.tst"), 60, 10);

    // The fixture's bracket colour is bright white on red; the number is yellow.
    const std::string bracket = "\x1b[97m\x1b[41m";
    ASSERT_TRUE(view.waitFor([](const std::string& s) { return s.find("\x1b[93m42") != std::string::npos; },
                             true))
        << view.screen(true);
    EXPECT_EQ(view.screen(true).find(bracket), std::string::npos);  // 'f' under the cursor

    view.sendKeys({"Right"});
    ASSERT_TRUE(view.waitFor([&](const std::string& s) { return s.find(bracket + "(") != std::string::npos; },
                             true))
        << view.screen(true);
    std::string first = rowsOf(view.screen(true))[0];
    size_t open = first.find(bracket + "(");
    size_t close = first.find(bracket + ")");
    EXPECT_NE(close, std::string::npos) << first;
    EXPECT_LT(open, close);
    // Only the pair: the inner brackets keep the text colour.
    EXPECT_EQ(first.find(bracket, open + 1), close) << first;

    view.sendKeys({"q"});
    EXPECT_EQ(view.waitForExit(), 0);
}

}  // namespace
}  // namespace kestrel_test
