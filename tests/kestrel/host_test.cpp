// kestrel's host side, checked against the stand-in plug-in of probe_plugin.cpp, whose painting
// rules are fixed: what the host holds after the requests, how it pages, how each output form
// shows the colours, and how it fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "probe_folder.h"
#include "process_runner.h"

namespace kestrel_test {
namespace {

namespace fs = std::filesystem;

TEST(KestrelCatAttrs, HoldsWhatTheRequestsLeft) {
    // Rules: whole line 02, digits 0e over it, '~' to the window edge 1f, a '!' line cleared.
    struct Case {
        const char* text;
        const char* attrs;
    } cases[] = {
        {"ab1", "02020e"},
        {"", ""},
        {"x!9", "000000"},        // painted, then cleared: the clear removes every colour
        {"9~8", "0e1f0e"},        // a later request shows over an earlier one, both ways
        {"\t2", "020e"},          // byte columns: a tab is one column
        {"a1\r", "020e"},         // CR LF: the CR is part of the line end
    };
    ProbeFolder probe;
    std::string text, expected;
    for (const Case& c : cases) {
        text += std::string(c.text) + "\n";
        expected += std::string(c.attrs) + "\n";
    }
    auto file = probe.file("t.txt", text);
    auto result = runKestrel({"cat", "--plugin", probe.plugin(), "--format=attrs", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
}

TEST(KestrelCatAttrs, PagesDownOneRefreshPerPage) {
    ProbeFolder probe;
    std::string text;
    for (int n = 0; n < 250; ++n) text += "line " + std::to_string(n) + "\n";
    auto file = probe.file("long.txt", text);
    auto result = runKestrel({"cat", "--plugin", probe.plugin(), "--format=attrs", "--height", "100",
                              "--width", "40", file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> log = lines(probe.log());
    ASSERT_EQ(log.size(), 3u) << probe.log();
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(log[static_cast<size_t>(page)],
                  "top=" + std::to_string(page * 100) + " height=100 width=40 cursor=-1:0 name=" + file.string());
    }
    // Every line of every page was painted (digits included), the last page's short end too.
    std::vector<std::string> attrs = lines(result.out);
    ASSERT_EQ(attrs.size(), 250u);
    EXPECT_EQ(attrs[0], "02020202020e");
    EXPECT_EQ(attrs[199], "02020202020e0e0e");
    EXPECT_EQ(attrs[249], "02020202020e0e0e");
}

TEST(KestrelCatAttrs, CursorAndNameReachThePlugin) {
    ProbeFolder probe;
    auto result = runKestrel({"cat", "--plugin", probe.plugin(), "--format=attrs", "--cursor", "2:3",
                              "--name", "in.c", "-"},
                             "abc\ndefg\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "020202\n02027002\n");
    EXPECT_NE(probe.log().find("cursor=1:2 name=in.c"), std::string::npos) << probe.log();
}

TEST(KestrelCatAnsi, MapsTextModeColoursToTerminalSequences) {
    ProbeFolder probe;
    auto file = probe.file("a.txt", "a1\nx!\n~\n");
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        // Default: background 0 and foreground 7 are the terminal's own; an unpainted or
        // cleared line carries no sequence; a painted window edge is padded with blanks.
        {{}, "\x1b[32;49ma\x1b[93;49m1\x1b[0m\nx!\n\x1b[97;44m~  \x1b[0m\n"},
        // --vga: every colour exactly, unpainted text as light grey on black.
        {{"--vga"},
         "\x1b[38;2;0;170;0;48;2;0;0;0ma\x1b[38;2;255;255;85;48;2;0;0;0m1\x1b[0m\n"
         "\x1b[38;2;170;170;170;48;2;0;0;0mx!\x1b[0m\n"
         "\x1b[38;2;255;255;255;48;2;0;0;170m~  \x1b[0m\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"cat", "--plugin", probe.plugin(), "--format=ansi", "--width", "3"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(file.string());
        auto result = runKestrel(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.expected);
    }
}

TEST(KestrelCatHtml, WritesAWellFormedEscapedPage) {
    ProbeFolder probe;
    auto file = probe.file("page.txt", "<a&b>1\n\xff\x01!\n");
    auto result = runKestrel({"cat", "--plugin", probe.plugin(), "--format=html", file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& html = result.out;
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html>\n<head>\n", 0), 0u);
    EXPECT_NE(html.find("<title>" + file.string() + "</title>"), std::string::npos);
    // The dark theme's keyword yellow, readable on its background.
    EXPECT_NE(html.find(".kestrel .f14 { color: #ffd75f; }"), std::string::npos);
    EXPECT_NE(html.find("<pre class=\"kestrel\"><span class=\"f2\">&lt;a&amp;b&gt;</span>"
                        "<span class=\"f14\">1</span>\n\\xff^A!\n</pre>"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.substr(html.size() - 16), "</body>\n</html>\n");
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<span"), count("</span>"));
    EXPECT_EQ(count("<pre"), 1u);

    auto fragment = runKestrel({"cat", "--plugin", probe.plugin(), "--html-fragment", file.string()});
    ASSERT_EQ(fragment.exitCode, 0) << fragment.err;
    EXPECT_EQ(fragment.out.rfind("<pre class=\"kestrel\">", 0), 0u) << fragment.out;
    EXPECT_EQ(fragment.out.substr(fragment.out.size() - 7), "</pre>\n");
}

TEST(KestrelCatAnsi, ShowsBinaryBytesVisibly) {
    // Unpainted (the stand-in paints nothing for .none), so only the visible forms remain.
    ProbeFolder probe;
    auto result = runKestrel({"cat", "--plugin", probe.plugin(), "--format=ansi", "--name", "x.none", "--tab", "4", "-"},
                             std::string("\x01\x7f\xff\0z\n\tx\xc3\xa9\n", 11));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "^A^?\\xff^@z\n    x\xc3\xa9\n");
}

TEST(KestrelCatErrors, FailsWithAMessageAndExitCode) {
    ProbeFolder probe;
    ScratchDir dir;
    writeFile(dir / "notamodule.so", "this is text, not a shared object\n");
    writeFile(dir / "good.txt", "ok\n");
    const std::string good = (dir / "good.txt").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> inMessage;
        std::string out;
    } cases[] = {
        {{"cat", "--plugin", probe.plugin(), (dir / "nope.c").string()}, 2,
         {"cannot read '" + (dir / "nope.c").string() + "'", "No such file or directory"}, ""},
        {{"cat", "--plugin", probe.plugin(), dir.path().string()}, 2, {"is a directory"}, ""},
        // The other files are still shown.
        {{"cat", "--plugin", probe.plugin(), "--format=plain", (dir / "nope.c").string(), good}, 2,
         {"nope.c"}, "ok\n"},
        {{"cat", "--plugin", (dir / "missing.so").string(), good}, 3,
         {"cannot load plug-in '" + (dir / "missing.so").string() + "'", "No such file"}, ""},
        {{"cat", "--plugin", (dir / "notamodule.so").string(), good}, 3,
         {"cannot load plug-in '" + (dir / "notamodule.so").string() + "'", "notamodule.so:"}, ""},
        {{"cat", "--plugin", "/lib/x86_64-linux-gnu/libm.so.6", good}, 3,
         {"does not export SetStartupInfo"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--format=pdf", good}, 2, {"--format"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--tabs", "x", good}, 2, {"bad value 'x' for --tabs"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--cursor", "3", good}, 2, {"--cursor"}, ""},
        {{"cat", "--bogus", good}, 2, {"unknown option '--bogus'"}, ""},
        // Options that make no sense together or with the format are refused.
        {{"cat", "--plugin", probe.plugin(), "--html-fragment", "--format=ansi", good}, 2, {"--html-fragment"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--css", "--format=ansi"}, 2, {"--css"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--css", good}, 2, {"--css"}, ""},
        {{"cat", "--plugin", probe.plugin(), "-p", "--format=html", good}, 2, {"--plain"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--vga", "--format=plain", good}, 2, {"--vga"}, ""},
        {{"cat", "--plugin", probe.plugin(), "-n", "--format=attrs", good}, 2, {"--number"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--color=never", "--format=ansi", good}, 2, {"--color"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--color=sometimes", good}, 2, {"--color"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--theme=blue", good}, 2, {"--theme"}, ""},
        {{"cat", "--plugin", probe.plugin(), "--name", "a.c", "-l", "c", good}, 2, {"--name"}, ""},
        {{"cat", "--plugin", probe.plugin(), "-l", "cobol", good}, 2, {"no type 'cobol'"}, ""},
        {{"frobnicate"}, 2, {"unknown command 'frobnicate'"}, ""},
        {{"view", "--plugin", probe.plugin(), good}, 2, {"needs a terminal"}, ""},
        {{"view", "--plugin", probe.plugin(), (dir / "nope.c").string()}, 2, {"cannot read"}, ""},
    };
    for (const Case& c : cases) {
        auto result = runKestrel(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(result.exitCode, c.exitCode) << shown << "\n" << result.err;
        for (const std::string& part : c.inMessage) {
            EXPECT_NE(result.err.find(part), std::string::npos) << shown << "\n" << result.err;
        }
        EXPECT_EQ(result.err.rfind("kestrel: ", 0), 0u) << result.err;
        EXPECT_EQ(result.out, c.out) << shown;
    }
}

TEST(KestrelCatErrors, WarnsOnceWhenTheColourSetIsMissing) {
    ProbeFolder bare(false);
    auto a = bare.file("a.txt", "a1\n");
    auto b = bare.file("b.txt", "b2\n");
    auto result = runKestrel({"cat", "--plugin", bare.plugin(), "--format=attrs", a.string(), b.string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "0000\n0000\n");  // shown, uncoloured
    const std::string colorSet = (fs::path(bare.plugin()).parent_path() / "colorset.hrc").string();
    EXPECT_EQ(result.err, "kestrel: warning: the colour set '" + colorSet +
                              "' did not load (No such file or directory); files are shown uncoloured\n");

    // A colour set that is there but fits no type to the file is no reason to warn.
    ProbeFolder probe;
    auto none = probe.file("x.none", "a1\n");
    auto quiet = runKestrel({"cat", "--plugin", probe.plugin(), "--format=attrs", none.string()});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "0000\n");
    EXPECT_EQ(quiet.err, "");
}

// kestrel cat's command lines against the stand-in plug-in (whole line 02, digits 0e), with
// standard input "a1\r\nb\x01" unless the case gives its own.
TEST(KestrelCatOptions, CommandLinesAndTheirOutput) {
    ProbeFolder probe;
    const std::string kestrel = PROJECT_BINARY_DIR "/bin/kestrel";
    struct Case {
        std::vector<std::string> args;  // after "kestrel cat --plugin P"; "env" cases run through env
        std::string input;
        std::string out;
    } cases[] = {
        // Plain output is the file's bytes: CR LF, control bytes and the missing last line end.
        {{"--format=plain", "-"}, "a1\r\nb\x01", "a1\r\nb\x01"},
        {{"-p"}, "a1\r\nb\x01", "a1\r\nb\x01"},
        {{"--color=never"}, "a1\r\nb\x01", "a1\r\nb\x01"},
        // No file and a pipe: standard input.
        {{"--format=attrs"}, "a1\r\nb\x01", "020e\n0202\n"},
        {{"-n", "-p"}, "x\ny\n", "     1  x\n     2  y\n"},
        {{"--color=always"}, "a1\n", "\x1b[32;49ma\x1b[93;49m1\x1b[0m\n"},
        // The light theme takes colours readable on white: xterm's green and yellow are not,
        // so they become dark grey and red.
        {{"--color=always", "--theme=light"}, "a1\n", "\x1b[90;49ma\x1b[31;49m1\x1b[0m\n"},
        {{"env", "KESTREL_THEME=light", "--color=always"}, "a1\n", "\x1b[90;49ma\x1b[31;49m1\x1b[0m\n"},
        // A 24-bit terminal gets the theme's hues; the terminal's own colours stay its own.
        {{"env", "COLORTERM=truecolor", "--color=always"}, "a1\n",
         "\x1b[38;2;135;175;95;49ma\x1b[38;2;255;215;95;49m1\x1b[0m\n"},
        // C1 controls written as UTF-8 are shown, not obeyed; C0 ones as before.
        {{"--color=always"}, "a\xc2\x9b\x1b\n", "\x1b[32;49ma<U+009B>^[\x1b[0m\n"},
        {{"--css", "--theme=light"}, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv;
        std::vector<std::string> args = c.args;
        if (args.front() == "env") {
            argv = {"/usr/bin/env", args[1]};
            args.erase(args.begin(), args.begin() + 2);
        }
        argv.insert(argv.end(), {kestrel, "cat", "--plugin", probe.plugin()});
        argv.insert(argv.end(), args.begin(), args.end());
        auto result = runProcess(argv, c.input);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(result.exitCode, 0) << shown << result.err;
        if (c.args.front() == "--css") {
            EXPECT_NE(result.out.find("pre.kestrel { background: #ffffff; color: #1c1c1c;"), std::string::npos)
                << result.out;
            EXPECT_NE(result.out.find(".kestrel .f14 { color: #8a5a00; }"), std::string::npos);
        } else {
            EXPECT_EQ(result.out, c.out) << shown;
        }
    }
}

TEST(KestrelCatStreaming, PagesFollowTheInput) {
    ProbeFolder probe;
    // Tall pages by default: a refresh re-reads at most the type's backparse lines of the page
    // before, not all of it. Two editors check once that rows 100 and below are painted.
    std::string text;
    for (int n = 0; n < 5000; ++n) text += "x\n";
    auto result = runKestrel({"cat", "--plugin", probe.plugin(), "--format=attrs", "--width", "10", "-"}, text);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(lines(probe.log()), (std::vector<std::string>{"top=0 height=200 width=10 cursor=-1:0 name=-",
                                                             "top=100 height=100 width=10 cursor=-1:0 name=-",
                                                             "top=0 height=4096 width=10 cursor=-1:0 name=-",
                                                             "top=4096 height=4096 width=10 cursor=-1:0 name=-"}));
    EXPECT_EQ(lines(result.out).size(), 5000u);

    // A pipe that stalls: what came before the stall is a page of its own, shown at once.
    ProbeFolder slow;
    auto stalled = runProcess({"/bin/sh", "-c", "(printf 'a1\\nb'; sleep 1; printf '2\\nc\\n') | " PROJECT_BINARY_DIR
                               "/bin/kestrel cat --format=attrs --width 10 --plugin " + slow.plugin()});
    ASSERT_EQ(stalled.exitCode, 0) << stalled.err;
    EXPECT_EQ(stalled.out, "020e\n020e\n02\n");
    EXPECT_EQ(lines(slow.log()), (std::vector<std::string>{"top=0 height=4096 width=10 cursor=-1:0 name=-",
                                                            "top=1 height=4096 width=10 cursor=-1:0 name=-"}));

    // A line longer than the plug-in can take: its head is painted, the rest streamed through.
    std::string longLine = std::string(200000, 'a') + "\xc3\xa9" + "\n7\n";
    auto cut = runKestrel({"cat", "--plugin", probe.plugin(), "--format=plain", "-"}, longLine);
    EXPECT_EQ(cut.out, longLine);
    auto cutAttrs = runKestrel({"cat", "--plugin", probe.plugin(), "--format=attrs", "-"}, longLine);
    std::vector<std::string> attrs = lines(cutAttrs.out);
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].size(), 2 * 200002u);
    EXPECT_EQ(attrs[0].substr(0, 4), "0202");
    // Held: the first 32768 columns, all a plug-in can paint (the stand-in paints the whole head).
    EXPECT_EQ(attrs[0].find("00"), 2 * 32768u);
    EXPECT_EQ(attrs[1], "0e");
}

TEST(KestrelCommandLine, AnswersHelpAndVersion) {
    auto version = runKestrel({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "kestrel " PROJECT_VERSION "\n");
    for (std::string command : {"cat", "view"}) {
        auto help = runKestrel({command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind("usage: kestrel " + command, 0), 0u) << help.out;
    }
}

}  // namespace
}  // namespace kestrel_test
