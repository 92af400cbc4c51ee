// kestrel view in a real terminal (tmux): moving and scrolling, the refresh sent for every move,
// the bracket pair painted at the cursor, resizing, and a clean exit on q.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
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

// The viewer's process id, written by the shell that then becomes the viewer.
std::string recordingPid(const fs::path& pidFile, const std::string& command) {
    return "sh -c 'echo $$ > " + pidFile.string() + "; exec " + command + "'";
}
pid_t readPid(const fs::path& pidFile) {
    for (int tries = 0; tries < 200 && !fs::exists(pidFile); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return static_cast<pid_t>(std::stol(readFile(pidFile)));
}
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// The file is rewritten or cut short while it is shown: the viewer shows it as it now is.
TEST(KestrelViewChanges, ShowsAFileRewrittenOrCutShortAsItNowIs) {
    struct Case {
        const char* name;
        int lines;                 // the file at first
        std::vector<std::string> before;  // keys before the change
        size_t newSize;            // the file after: this many bytes
        bool truncate;             // cut short in place (else rewritten as x's, no line end)
        std::vector<std::string> after;   // keys after the change
        std::string status;        // then in the status line
    } cases[] = {
        {"rewritten after G, then R", 5000, {"G"}, 10000, false, {"R"}, "line 1/1"},
        {"4 MB cut to 100 bytes after 5000g, then j", 400000, {"5", "0", "0", "0", "g"}, 100,
         true, {"j"}, "line 14/14"},
        {"rewritten while followed", 5000, {"F"}, 10000, false, {}, "line 1/1"},
    };
    for (const Case& c : cases) {
        ProbeView probe(c.lines);
        TmuxSession view(viewCommand(probe.dir / "probe.so", probe.dir / "f.txt"), 80, 24);
        ASSERT_TRUE(view.waitForText("line 1/" + std::to_string(c.lines))) << c.name << view.screen();
        view.sendKeys(c.before);
        ASSERT_TRUE(view.waitFor([&](const std::string& s) {
            return lastLine(s).find("line 1/") == std::string::npos;
        })) << c.name << view.screen();
        if (c.truncate) {
            ASSERT_EQ(::truncate((probe.dir / "f.txt").c_str(), static_cast<off_t>(c.newSize)), 0);
        } else {
            writeFile(probe.dir / "f.txt", std::string(c.newSize, 'x'));
        }
        view.sendKeys(c.after);
        ASSERT_TRUE(view.waitForText(c.status)) << c.name << "\n" << view.screen();
        view.sendKeys({"x", "q"});
        EXPECT_EQ(view.waitForExit(), 0) << c.name << "\n" << view.screen();
    }
}

// Killed by a fatal signal, the viewer first gives the terminal back: the normal screen, line
// editing and echo on again.
TEST(KestrelViewChanges, RestoresTheTerminalOnAFatalSignal) {
    for (int signal : {SIGSEGV, SIGBUS, SIGTERM, SIGABRT}) {
        ProbeView probe(100);
        const fs::path pidFile = probe.dir / "pid";
        TmuxSession view(recordingPid(pidFile, viewCommand(probe.dir / "probe.so", probe.dir / "f.txt")) +
                             "; stty -a | tr ' ' '\\n' | grep -x -e -icanon -e icanon -e -echo -e echo",
                         80, 24);
        ASSERT_TRUE(view.waitForText("line 1/100")) << view.screen();
        ASSERT_EQ(::kill(readPid(pidFile), signal), 0);
        ASSERT_TRUE(view.waitFor([](const std::string& s) {
            return s.find("icanon") != std::string::npos && s.find("echo") != std::string::npos;
        })) << signal << "\n" << view.screen();
        const std::string screen = view.screen();
        EXPECT_EQ(screen.find("-icanon"), std::string::npos) << signal << "\n" << screen;
        EXPECT_EQ(screen.find("-echo"), std::string::npos) << signal << "\n" << screen;
        EXPECT_EQ(screen.find("line 1/100"), std::string::npos) << signal << "\n" << screen;
    }
}

// Input without end and without line ends: shown at once, the line cut and marked, memory
// bounded, and q still read.
TEST(KestrelViewChanges, ShowsEndlessInputAtOnceInBoundedMemory) {
    ProbeView probe(0);
    const std::string viewer = PROJECT_BINARY_DIR "/bin/kestrel view --plugin " +
                               (probe.dir / "probe.so").string();
    for (const std::string& command : {viewer + " /dev/zero", viewer + " - < /dev/zero"}) {
        const fs::path pidFile = probe.dir / "pid";
        fs::remove(pidFile);
        TmuxSession view(recordingPid(pidFile, command), 80, 24);
        ASSERT_TRUE(view.waitForText("line cut")) << command << "\n" << view.screen();
        EXPECT_EQ(rowsOf(view.screen())[0].substr(0, 8), "^@^@^@^@");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long kib = residentKiB(readPid(pidFile));
        EXPECT_GT(kib, 0);
        EXPECT_LT(kib, 100 * 1024) << command;
        view.sendKeys({"q"});
        EXPECT_EQ(view.waitForExit(), 0) << command << "\n" << view.screen();
    }
}

// A FIFO whose writer is slow: its first lines are shown before the writer closes it.
TEST(KestrelViewChanges, ShowsAFifoAsItArrives) {
    ProbeView probe(0);
    ASSERT_EQ(::mkfifo((probe.dir / "fifo").c_str(), 0600), 0);
    TmuxSession view(viewCommand(probe.dir / "probe.so", probe.dir / "fifo"), 80, 24);
    std::ofstream writer(probe.dir / "fifo");
    writer << "first line\nsecond line\n" << std::flush;
    ASSERT_TRUE(view.waitForText("second line")) << view.screen();
    writer << "third line\n" << std::flush;
    ASSERT_TRUE(view.waitForText("third line")) << view.screen();
    writer.close();
    view.sendKeys({"G"});
    ASSERT_TRUE(view.waitForText("line 3/3")) << view.screen();
    view.sendKeys({"q"});
    EXPECT_EQ(view.waitForExit(), 0);
}

}  // namespace
}  // namespace kestrel_test
