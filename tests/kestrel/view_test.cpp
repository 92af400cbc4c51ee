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

// The stand-in plug-in in a folder of its own, with a file of lines "line 1" to "line N".
struct ProbeView {
    explicit ProbeView(int lines, const std::string& extra = "") {
        fs::copy_file(PROBE_PLUGIN, dir / "probe.so");
        writeFile(dir / "colorset.hrc", "<Prismel></Prismel>\n");
        for (int n = 1; n <= lines; ++n) text += "line " + std::to_string(n) + "\n";
        text += extra;
        writeFile(dir / "f.txt", text);
    }
    std::string row(const TmuxSession& view, size_t n) const { return rowsOf(view.screen())[n]; }
    ScratchDir dir;
    std::string text;
};

TEST(KestrelView, TakesTheKeysOfLess) {
    ProbeView probe(100);
    TmuxSession view(viewCommand(probe.dir / "probe.so", probe.dir / "f.txt"), 90, 10);  // 9 text rows
    ASSERT_TRUE(view.waitForText("line 1/100, col 1")) << view.screen();
    struct Step {
        std::vector<std::string> keys;
        std::string status;  // expected in the status line
        std::string top;     // the window's first row
    } steps[] = {
        {{"Space"}, "line 10/100", "line 10"},
        {{"b"}, "line 1/100", "line 1"},
        {{"4", "2", "g"}, "line 42/100", "line 42"},  // a count's line is shown at the top
        {{"G"}, "line 100/100", "line 92"},
        {{"g"}, "line 1/100", "line 1"},
        {{"d"}, "line 5/100", "line 5"},
        {{"u"}, "line 1/100", "line 1"},
        {{"j", "j"}, "line 3/100", "line 3"},
        {{"k"}, "line 2/100", "line 2"},
        {{"C-f"}, "line 11/100", "line 11"},
        {{"C-b"}, "line 2/100", "line 2"},
        {{"/", "line 7", "Enter"}, "line 7/100", "line 2"},
        {{"n"}, "line 70/100", "line 62"},
        {{"N"}, "line 7/100", "line 7"},
        {{"?", "ne 3", "Enter"}, "line 3/100, col 3", "line 3"},
        {{"-", "N"}, "line 3/100", "     3  line 3"},
        {{"-", "N"}, "line 3/100", "line 3"},
    };
    for (const Step& step : steps) {
        view.sendKeys(step.keys);
        std::string keys;
        for (const auto& k : step.keys) keys += k + " ";
        ASSERT_TRUE(view.waitFor([&](const std::string& s) {
            std::vector<std::string> r = rowsOf(s);
            return r.size() == 10 && r[9].find(step.status) != std::string::npos && r[0] == step.top;
        })) << keys << "\n" << view.screen();
    }
    // The match is shown in reverse video.
    EXPECT_NE(rowsOf(view.screen(true))[0].find("\x1b[7m"), std::string::npos) << view.screen(true);

    view.sendKeys({"h"});
    ASSERT_TRUE(view.waitForText("kestrel view keys")) << view.screen();
    view.sendKeys({"Space"});
    ASSERT_TRUE(view.waitForText("line 3/100")) << view.screen();

    // R notices a change; F follows a file that grows until a key is pressed.
    writeFile(probe.dir / "f.txt", probe.text + "line 101\n");
    view.sendKeys({"R"});
    ASSERT_TRUE(view.waitForText("reloaded")) << view.screen();
    view.sendKeys({"F"});
    ASSERT_TRUE(view.waitForText("following")) << view.screen();
    writeFile(probe.dir / "f.txt", probe.text + "line 101\nline 102\n");
    ASSERT_TRUE(view.waitFor([](const std::string& s) { return rowsOf(s)[8] == "line 102"; })) << view.screen();
    view.sendKeys({"x"});
    // A file that is deleted keeps showing what was read.
    fs::remove(probe.dir / "f.txt");
    view.sendKeys({"R"});
    ASSERT_TRUE(view.waitForText("unchanged")) << view.screen();
    EXPECT_EQ(rowsOf(view.screen())[8], "line 102");
    view.sendKeys({"q"});
    EXPECT_EQ(view.waitForExit(), 0);
}

TEST(KestrelView, PlacesTheCursorByDisplayWidth) {
    // Two wide characters, a combining accent, a tab and a control byte before the x's.
    ProbeView probe(0, "\xe6\x97\xa5\xe6\x9c\xac" "e\xcc\x81\t\x01x\n");
    TmuxSession view(viewCommand(probe.dir / "probe.so", probe.dir / "f.txt") + " -N", 60, 10);
    ASSERT_TRUE(view.waitForText("line 1/1, col 1")) << view.screen();
    struct Step {
        int rights;
        std::string status;
    } steps[] = {{1, "col 3"}, {1, "col 5"}, {1, "col 6"}, {1, "col 9"}, {1, "col 11"}};
    for (const Step& step : steps) {
        view.sendKeys({"Right"});
        ASSERT_TRUE(view.waitForText(step.status)) << step.status << "\n" << view.screen();
    }
    // The gutter is not the plug-in's: the text starts after it, the cursor with it.
    EXPECT_EQ(rowsOf(view.screen())[0].substr(0, 8), "     1  ");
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
