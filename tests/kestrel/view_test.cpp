// kestrel view in a real terminal (tmux): moving and scrolling, the refresh sent for every move,
// the bracket pair painted at the cursor, resizing, and a clean exit on q.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// less's start commands: +G, +N, +/PATTERN (from the command line or $LESS).
TEST(KestrelView, RunsStartCommands) {
    ProbeView probe(100);
    struct Case {
        std::string options;
        std::string status;
        std::string top;
    } cases[] = {
        {"+G", "line 100/100", "line 92"},
        {"+42", "line 42/100", "line 42"},
        {"'+/ne 7'", "line 7/100", "line 1"},
        {"-N +30", "line 30/100", "    30  line 30"},
    };
    for (const Case& c : cases) {
        TmuxSession view(viewCommand(probe.dir / "probe.so", probe.dir / "f.txt") + " " + c.options, 90, 10);
        ASSERT_TRUE(view.waitFor([&](const std::string& s) {
            std::vector<std::string> r = rowsOf(s);
            return r.size() == 10 && r[9].find(c.status) != std::string::npos && r[0] == c.top;
        })) << c.options << "\n" << view.screen();
        view.sendKeys({"q"});
        EXPECT_EQ(view.waitForExit(), 0);
    }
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

// ---- the pager for git, man and less users ---------------------------------------------------

// The viewer with the shipped colour set, in the session's terminal type also at the end of a
// pipe (the session sets it for the command's first program only).
std::string pager() {
    return "env TERM=tmux-256color " PROJECT_BINARY_DIR "/bin/kestrel view --plugin " PRISMEL_PLUGIN;
}

// The row of the screen (with escapes) that holds text.
std::string rowWith(const std::string& screen, const std::string& text) {
    for (const std::string& row : rowsOf(screen)) {
        if (row.find(text) != std::string::npos) return row;
    }
    return std::string();
}

// The escapes tmux writes just before word in row: how the word is painted.
std::string lookOf(const std::string& row, const std::string& word) {
    const size_t at = row.find(word);
    if (at == std::string::npos) return "(no " + word + ")";
    size_t begin = at;
    while (begin > 0) {
        const size_t escape = row.rfind('\x1b', begin - 1);
        if (escape == std::string::npos || row.find('m', escape) + 1 != begin) break;
        begin = escape;
    }
    return row.substr(begin, at - begin);
}

// A git repository with one C file changed in a second commit.
struct GitRepo {
    GitRepo() {
        std::string body;
        for (int n = 0; n < 40; ++n) body += "int f" + std::to_string(n) + "(void);\n";
        writeFile(dir / "x.c", body + "int main(void) {\n    return 0;\n}\n");
        git("init -q . && git add x.c && git commit -qm first");
        writeFile(dir / "x.c", body + "int main(void) {\n    return 1;\n}\n");
        git("commit -qam 'second change'");
    }
    void git(const std::string& command) {
        ProcessResult run = runProcess(
            {"/bin/sh", "-c",
             "cd \"$0\" && git -c user.name=t -c user.email=t@t -c init.defaultBranch=main " +
                 command,
             dir.path().string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // git in the repository, with LESS unset as on a fresh login.
    std::string git(const std::string& arguments, bool) const {
        return "env -u LESS git -C " + dir.path().string() + " " + arguments;
    }
    ScratchDir dir;
};

// How the shipped colour set paints "return" in C, as the viewer shows a C file.
std::string keywordLook(const fs::path& cFile) {
    TmuxSession view(pager() + " " + cFile.string(), 80, 24);
    std::string look;
    view.waitFor([&](const std::string& s) {
        look = lookOf(rowWith(s, "return"), "return");
        return look.find("\x1b[") != std::string::npos;
    }, true);
    view.sendKeys({"q"});
    view.waitForExit();
    return look;
}

TEST(KestrelPager, PaintsGitLogPipedInWithTheFilesLanguage) {
    GitRepo repo;
    const std::string keyword = keywordLook(repo.dir / "x.c");
    ASSERT_NE(keyword, "") << "the C type paints return";
    for (auto [columns, rows] : {std::pair{80, 24}, std::pair{200, 60}}) {
        TmuxSession view(repo.git("log -p --color=always", true) + " | " + pager(), columns, rows);
        ASSERT_TRUE(view.waitForText("second change")) << view.screen();
        // git's own colour of the commit line stays; its codes are not shown.
        EXPECT_EQ(rowsOf(view.screen(true))[0].find("\x1b[33mcommit"), 0u) << view.screen(true);
        EXPECT_EQ(view.screen().find("^["), std::string::npos) << view.screen();
        view.sendKeys({"/", "return 1", "Enter"});
        ASSERT_TRUE(view.waitFor([&](const std::string& s) {
            return lookOf(rowWith(s, "+    return 1;"), "return") == keyword;
        }, true)) << keyword << "\n" << view.screen(true);
        // The changed word of the pair is set apart: its look differs from the rest of the line.
        const std::string added = rowWith(view.screen(true), "+    return 1;");
        EXPECT_NE(lookOf(added, "1;"), lookOf(rowWith(view.screen(true), "-    return 0;"), "0;"));
        view.sendKeys({"q"});
        EXPECT_EQ(view.waitForExit(), 0);
    }
}

TEST(KestrelPager, IsGitsPagerWithTheLessItSets) {
    GitRepo repo;
    // Short output: -F prints it and ends at once.
    {
        TmuxSession view(repo.git("-c core.pager='" + pager() + "' log --oneline", true) + "; echo ended",
                         80, 24);
        ASSERT_TRUE(view.waitForText("ended")) << view.screen();
        EXPECT_NE(view.withScrollback().find("second change"), std::string::npos)
            << view.withScrollback();
        EXPECT_EQ(view.waitForExit(), 0);
    }
    // Longer than a screen: the viewer, and with -X its text stays after q.
    TmuxSession view(repo.git("-c core.pager='" + pager() + "' log -p", true), 80, 24);
    ASSERT_TRUE(view.waitForText("second change")) << view.screen();
    view.sendKeys({"q"});
    EXPECT_EQ(view.waitForExit(), 0);
    EXPECT_NE(view.withScrollback().find("second change"), std::string::npos)
        << view.withScrollback();
}

TEST(KestrelPager, ShowsManPagesWithBoldAndUnderline) {
    ScratchDir dir;
    writeFile(dir / "tool.1",
              ".TH TOOL 1\n.SH NAME\ntool \\- does things\n.SH OPTIONS\n.TP\n\\fB\\-a\\fR "
              "\\fIfile\\fR\nall of them\n");
    TmuxSession view("MANPAGER='" + pager() + "' MANWIDTH=80 man -l " + (dir / "tool.1").string(),
                     80, 24);
    ASSERT_TRUE(view.waitForText("all of them")) << view.screen();
    const std::string screen = view.screen(true);
    EXPECT_EQ(view.screen().find("^H"), std::string::npos) << view.screen();
    EXPECT_NE(lookOf(rowWith(screen, "NAME"), "NAME").find("\x1b[1m"), std::string::npos) << screen;
    EXPECT_NE(lookOf(rowWith(screen, "file"), "file").find("\x1b[4m"), std::string::npos) << screen;
    // The page is typed by its title line once man has sent it: the option gets the man-page
    // type's colour besides its bold, and plain words stay plain.
    const std::string option = lookOf(rowWith(screen, "-a"), "-a");
    EXPECT_NE(option.find("\x1b[1m"), std::string::npos) << screen;
    EXPECT_NE(option.find("\x1b[9"), std::string::npos) << screen;
    EXPECT_EQ(lookOf(rowWith(screen, "all of them"), "all of them").find("\x1b[9"),
              std::string::npos)
        << screen;
    view.sendKeys({"q"});
    EXPECT_EQ(view.waitForExit(), 0);
}

TEST(KestrelPager, QuitsAtOnceOnInputThatFitsTheScreen) {
    TmuxSession view("printf 'one\\ntwo\\n' | " + pager() + " -F; echo ended", 80, 24);
    ASSERT_TRUE(view.waitForText("ended")) << view.screen();
    EXPECT_NE(view.withScrollback().find("one\ntwo\nended\n"), std::string::npos)
        << view.withScrollback();
    EXPECT_EQ(view.waitForExit(), 0);
}

TEST(KestrelPager, SearchesFiltersAndMovesBetweenFiles) {
    ScratchDir dir;
    writeFile(dir / "a.txt", "alpha\nBeta\ngamma 42\ndelta\n");
    writeFile(dir / "b.txt", "second file\n");
    writeFile(dir / "c.txt", "third file\n");
    TmuxSession view(pager() + " -i " + (dir / "a.txt").string() + " " + (dir / "b.txt").string(),
                     80, 24);
    ASSERT_TRUE(view.waitForText("(1/2)")) << view.screen();
    struct Step {
        std::vector<std::string> keys;
        std::string status;  // in the status line
        std::string top;     // the window's first row
    } steps[] = {
        {{"/", "gam+a [0-9]+", "Enter"}, "line 3/4", "alpha"},  // a regular expression
        {{"/", "beta", "Enter"}, "line 2/4", "alpha"},          // -i: no capitals, any case
        {{"/", "BETA", "Enter"}, "not found", "alpha"},         // capitals: exact
        {{"&", "a$", "Enter"}, "[&a$]", "alpha"},               // only the matching lines
        {{"&", "Enter"}, "all lines", "alpha"},
        {{":", "n"}, "(2/2)", "second file"},
        {{":", "p"}, "(1/2)", "alpha"},
        {{":", "e", (dir / "c.txt").string(), "Enter"}, "(2/3)", "third file"},  // after this one
        {{":", "x"}, "(1/3)", "alpha"},
    };
    for (const Step& step : steps) {
        view.sendKeys(step.keys);
        ASSERT_TRUE(view.waitFor([&](const std::string& s) {
            return lastLine(s).find(step.status) != std::string::npos && rowsOf(s)[0] == step.top;
        })) << step.status << "\n" << view.screen();
    }
    view.sendKeys({"&", "a$", "Enter"});
    ASSERT_TRUE(view.waitForText("[&a$]")) << view.screen();
    std::vector<std::string> rows = rowsOf(view.screen());
    EXPECT_EQ(rows[1], "Beta");
    EXPECT_EQ(rows[2], "delta");
    EXPECT_EQ(rows[3], "~");
    view.sendKeys({"q"});
    EXPECT_EQ(view.waitForExit(), 0);
}

TEST(KestrelPager, GoesByPercentMarksAndTheEditor) {
    ScratchDir dir;
    std::string text;
    char line[32];
    for (int n = 1; n <= 100; ++n) {
        std::snprintf(line, sizeof line, "line %03d\n", n);
        text += line;
    }
    writeFile(dir / "f.txt", text);
    // The editor notes what it was given and adds a line to the file.
    writeFile(dir / "editor.sh", "echo \"$@\" > " + (dir / "args").string() + "; echo added >> \"$2\"\n");
    TmuxSession view("EDITOR='sh " + (dir / "editor.sh").string() + "' " + pager() + " " +
                         (dir / "f.txt").string(),
                     80, 24);
    ASSERT_TRUE(view.waitForText("line 1/100")) << view.screen();
    struct Step {
        std::vector<std::string> keys;
        std::string status;
        std::string top;
    } steps[] = {
        {{"5", "0", "%"}, "line 51/100", "line 051"},  // 450 of 900 bytes
        {{"m", "a", "g"}, "line 1/100", "line 001"},
        {{"'", "a"}, "line 51/100", "line 051"},
        {{"'", "'"}, "line 1/100", "line 001"},        // back to before the jump
        {{"4", "2", "g", "="}, "byte 369/900 41%", "line 042"},
        {{"v"}, "line 42/101", "line 042"},             // edited, then shown anew
    };
    for (const Step& step : steps) {
        view.sendKeys(step.keys);
        ASSERT_TRUE(view.waitFor([&](const std::string& s) {
            return lastLine(s).find(step.status) != std::string::npos && rowsOf(s)[0] == step.top;
        })) << step.status << "\n" << view.screen();
    }
    EXPECT_EQ(readFile(dir / "args"), "+42 " + (dir / "f.txt").string() + "\n");
    view.sendKeys({"q"});
    EXPECT_EQ(view.waitForExit(), 0);
}

TEST(KestrelPager, WrapsLongLinesUnlessChopping) {
    ScratchDir dir;
    writeFile(dir / "f.txt", std::string(200, 'a') + "\nshort\n");
    for (auto [columns, rows] : {std::pair{80, 24}, std::pair{200, 60}}) {
        TmuxSession view(pager() + " " + (dir / "f.txt").string(), columns, rows);
        ASSERT_TRUE(view.waitForText("short")) << view.screen();
        const size_t wrapped = (200 + columns - 1) / columns;  // rows the long line takes
        EXPECT_EQ(rowsOf(view.screen())[wrapped], "short") << view.screen();
        view.sendKeys({"-", "S"});
        ASSERT_TRUE(view.waitForText("chopped")) << view.screen();
        EXPECT_EQ(rowsOf(view.screen())[1], "short") << view.screen();
        // Chopping, Right and Left move the window half its width, as in less.
        const size_t shown = std::min<size_t>(static_cast<size_t>(columns), 200 - static_cast<size_t>(columns) / 2);
        view.sendKeys({"Right"});
        ASSERT_TRUE(view.waitFor([&](const std::string& s) {
            return rowsOf(s)[0] == std::string(shown, 'a') && rowsOf(s)[1].empty();
        })) << view.screen();
        view.sendKeys({"Left"});
        ASSERT_TRUE(view.waitFor([&](const std::string& s) { return rowsOf(s)[1] == "short"; }))
            << view.screen();
        view.sendKeys({"End"});  // the longest line's end comes into view
        ASSERT_TRUE(view.waitFor([&](const std::string& s) {
            return rowsOf(s)[0] == std::string(static_cast<size_t>(columns) - 1, 'a');
        })) << view.screen();
        view.sendKeys({"q"});
        EXPECT_EQ(view.waitForExit(), 0);
    }
}

// The theme choice of kestrel cat: KESTREL_THEME, --theme, NO_COLOR, COLORTERM.
TEST(KestrelPager, TakesTheThemeChoiceOfCat) {
    GitRepo repo;  // for its x.c
    auto lookWith = [&](const std::string& environment, const std::string& options) {
        TmuxSession view(environment + " " + pager() + " " + options + " " + (repo.dir / "x.c").string(),
                         80, 24);
        std::string look;
        view.waitFor([&](const std::string& s) {
            look = lookOf(rowWith(s, "f0("), "int");
            return rowWith(s, "f0(") != "";
        }, true);
        view.sendKeys({"q"});
        EXPECT_EQ(view.waitForExit(), 0);
        return look;
    };
    const std::string dark = lookWith("env", "");
    ASSERT_NE(dark.find("\x1b["), std::string::npos) << "the C type paints int";
    EXPECT_NE(lookWith("env KESTREL_THEME=light", ""), dark);
    EXPECT_EQ(lookWith("env KESTREL_THEME=light", "--theme dark"), dark);
    EXPECT_EQ(lookWith("env NO_COLOR=1", ""), "");
    EXPECT_NE(lookWith("env COLORTERM=truecolor", "").find("38;5;"), std::string::npos);
    // -l chooses the type by name: the C file shown as a diff paints no C keyword.
    EXPECT_NE(lookWith("env", "-l diff"), dark);
    ProcessResult unknown = runKestrel({"view", "--plugin", PRISMEL_PLUGIN, "-l", "no-such-type",
                                        (repo.dir / "x.c").string()});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("no type 'no-such-type'"), std::string::npos) << unknown.err;
}

TEST(KestrelPager, ShowsACompressedFileInTheTypeOfItsName) {
    GitRepo repo;  // for its x.c
    const std::string keyword = keywordLook(repo.dir / "x.c");
    ASSERT_EQ(runProcess({"/bin/sh", "-c", "gzip -k \"$0\"", (repo.dir / "x.c").string()}).exitCode, 0);
    TmuxSession view(pager() + " " + (repo.dir / "x.c.gz").string(), 80, 24);
    ASSERT_TRUE(view.waitForText("int f0(void);")) << view.screen();
    view.sendKeys({"G"});
    ASSERT_TRUE(view.waitFor([&](const std::string& s) {
        return lookOf(rowWith(s, "return 1;"), "return") == keyword;
    }, true)) << view.screen(true);
    view.sendKeys({"q"});
    EXPECT_EQ(view.waitForExit(), 0);
}

}  // namespace
}  // namespace kestrel_test
