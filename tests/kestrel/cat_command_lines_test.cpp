// kestrel cat's command lines and what each gives, against the stand-in plug-in (whole line 02,
// digits 0e): line ranges, highlighted lines, the styles, paging into a pipe, -A and --tabs,
// bundled options and "--opt value", --version after the command, the config file and
// --map-syntax, the errors, and names that hold control bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "probe_folder.h"
#include "process_runner.h"

namespace kestrel_test {
namespace {

namespace fs = std::filesystem;

const std::string kKestrel = PROJECT_BINARY_DIR "/bin/kestrel";

struct CommandCase {
    std::vector<std::string> env;  // NAME=value for this run
    std::vector<std::string> args;  // after "kestrel cat --plugin P"; FILE is the case's file
    int exitCode;
    std::string out;
};

ProcessResult run(const ProbeFolder& probe, const CommandCase& c, const std::string& file,
                  const std::string& input = "") {
    std::vector<std::string> argv{"/usr/bin/env"};
    argv.insert(argv.end(), c.env.begin(), c.env.end());
    argv.insert(argv.end(), {kKestrel, "cat", "--plugin", probe.plugin()});
    for (const std::string& arg : c.args) argv.push_back(arg == "FILE" ? file : arg);
    return runProcess(argv, input);
}

std::string shown(const CommandCase& c) {
    std::string text;
    for (const auto& e : c.env) text += e + " ";
    for (const auto& a : c.args) text += a + " ";
    return text;
}

TEST(KestrelCatCommandLines, TableOfCommandLinesAndTheirOutput) {
    ProbeFolder probe;
    const std::string file = probe.file("f.txt", "a\nb1\nc\nd\n").string();
    const std::string tabs = probe.file("t.txt", "a\tb \r\nx").string();
    const CommandCase cases[] = {
        // Ranges: A:B, A:, :B, A:+N, N, several; "--opt value", "--opt=value", "-xV", "-x V".
        {{}, {"-p", "-r", "2:3", "FILE"}, 0, "b1\nc\n"},
        {{}, {"-p", "--line-range=3:", "FILE"}, 0, "c\nd\n"},
        {{}, {"-p", "--line-range", ":1", "FILE"}, 0, "a\n"},
        {{}, {"-p", "-r2:+1", "FILE"}, 0, "b1\nc\n"},
        {{}, {"-p", "-r", "1", "-r", "4", "FILE"}, 0, "a\nd\n"},
        {{}, {"-pr", "4:9", "FILE"}, 0, "d\n"},
        // Bundled flags: -pn is -p -n.
        {{}, {"-pn", "-r", "2:2", "FILE"}, 0, "     2  b1\n"},
        {{}, {"-np", "--", "FILE"}, 0, "     1  a\n     2  b1\n     3  c\n     4  d\n"},
        // A highlighted line takes the theme's highlight background (16 colours: 100) to the edge.
        {{}, {"--color=always", "--width", "6", "-H", "2", "-r", "1:2", "FILE"}, 0,
         "\x1b[32;49ma\x1b[0m\n\x1b[32;100mb\x1b[93;100m1\x1b[39;100m    \x1b[0m\n"},
        // Styles: the header names the file; the grid rules cross the gutter's.
        {{}, {"--color=never", "--style=header", "-r", "1", "FILE"}, 0, "File: " + file + "\na\n"},
        {{}, {"--color=never", "--style=numbers,grid", "--width", "14", "-r", "1", "FILE"}, 0,
         "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\xac"
         "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\n"
         "     1 \xe2\x94\x82 a\n"
         "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\xb4"
         "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\n"},
        // -p wins over a style: the file's bytes as they are.
        {{}, {"-p", "--style=full", "FILE"}, 0, "a\nb1\nc\nd\n"},
        // Paging never goes into a pipe, whatever --paging says.
        {{}, {"-p", "--paging=always", "-r", "1", "FILE"}, 0, "a\n"},
        // -A: tabs as arrows over their columns, blanks as dots, CR and LF as marks.
        {{}, {"--color=never", "-A", tabs}, 0,
         "a\xe2\x94\x9c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\xa4" "b\xc2\xb7"
         "\xe2\x90\x8d\xe2\x90\x8a\nx\n"},
        // --tabs N expands, also into a pipe; by default plain output keeps the tab.
        {{}, {"-p", "--tabs", "4", tabs}, 0, "a   b \r\nx"},
        {{}, {"-p", tabs}, 0, "a\tb \r\nx"},
        {{}, {"--color=always", "--tabs=0", "-r", "1", tabs}, 0, "\x1b[32;49ma\tb \x1b[0m\n"},
        // --version and --help after the command.
        {{}, {"--version"}, 0, "kestrel " PROJECT_VERSION "\n"},
        {{}, {"-V"}, 0, "kestrel " PROJECT_VERSION "\n"},
        // Depth and theme: 256 colours, 24-bit with the theme's hues.
        {{}, {"--color=always", "--color-depth=256", "-r", "1", "FILE"}, 0,
         "\x1b[38;5;107;49ma\x1b[0m\n"},
        {{}, {"--color=always", "--color-depth", "24bit", "--theme", "nord", "-r", "1", "FILE"}, 0,
         "\x1b[38;2;163;190;140;49ma\x1b[0m\n"},
        {{"KESTREL_THEME=gruvbox-dark", "COLORTERM=truecolor"}, {"--color=always", "-r", "1", "FILE"}, 0,
         "\x1b[38;2;184;187;38;49ma\x1b[0m\n"},
        // The command line beats KESTREL_THEME.
        {{"KESTREL_THEME=gruvbox-dark", "COLORTERM=truecolor"},
         {"--color=always", "--theme=nord", "-r", "1", "FILE"}, 0,
         "\x1b[38;2;163;190;140;49ma\x1b[0m\n"},
        // auto into a pipe asks nothing and takes --theme-dark.
        {{"COLORTERM=truecolor"}, {"--color=always", "--theme-dark=nord", "-r", "1", "FILE"}, 0,
         "\x1b[38;2;163;190;140;49ma\x1b[0m\n"},
    };
    for (const CommandCase& c : cases) {
        auto result = run(probe, c, file);
        EXPECT_EQ(result.exitCode, c.exitCode) << shown(c) << result.err;
        EXPECT_EQ(result.out, c.out) << shown(c);
    }
}

TEST(KestrelCatCommandLines, RefusesWhatItCannotDoQuotingWhatWasTyped) {
    ProbeFolder probe;
    const std::string file = probe.file("f.txt", "a\n").string();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-pz", "FILE"}, "kestrel: cat: unknown option '-z' in '-pz' (try 'kestrel cat --help')\n"},
        {{"--nope", "FILE"}, "kestrel: cat: unknown option '--nope' (try 'kestrel cat --help')\n"},
        {{"--number=3", "FILE"},
         "kestrel: cat: option '--number' takes no value (in '--number=3') (try 'kestrel cat --help')\n"},
        {{"-r", "5:2", "FILE"}, "kestrel: cat: bad value '5:2' for -r (try 'kestrel cat --help')\n"},
        {{"--line-range=x", "FILE"},
         "kestrel: cat: bad value 'x' for --line-range (try 'kestrel cat --help')\n"},
        {{"--style", "numbers,stripes", "FILE"},
         "kestrel: cat: bad value 'numbers,stripes' for --style (try 'kestrel cat --help')\n"},
        {{"--theme", "nosuch", "FILE"},
         "kestrel: cat: no theme 'nosuch' for --theme (see --list-themes) (try 'kestrel cat --help')\n"},
        {{"--paging=sometimes", "FILE"},
         "kestrel: cat: bad value 'sometimes' for --paging (try 'kestrel cat --help')\n"},
        {{"--color-depth=8", "FILE"},
         "kestrel: cat: bad value '8' for --color-depth (try 'kestrel cat --help')\n"},
        {{"-m", "nocolon", "FILE"}, "kestrel: cat: bad value 'nocolon' for -m (try 'kestrel cat --help')\n"},
        // A typed value with control bytes is quoted, never written raw.
        {{"-l", "\x1b]0;PWNED\a", "FILE"}, "kestrel: cat: the colour set has no type $'\\033]0;PWNED\\a'\n"},
    };
    for (const auto& c : cases) {
        CommandCase r{{}, c.args, 2, ""};
        auto result = run(probe, r, file);
        EXPECT_EQ(result.exitCode, 2) << shown(r);
        EXPECT_EQ(result.err, c.message) << shown(r);
        EXPECT_EQ(result.out, "");
    }
}

TEST(KestrelCatCommandLines, NamesWithControlBytesAreQuotedInMessages) {
    ProbeFolder probe;
    ScratchDir dir;
    const std::string evil = (dir / "\x1b]0;PWNED\a\x1b[2Jx").string();
    auto missing = runKestrel({"cat", "--plugin", probe.plugin(), evil});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "kestrel: cannot read $'" + dir.path().string() +
                               "/\\033]0;PWNED\\a\\033[2Jx': No such file or directory\n");
    // The header shows it quoted too.
    writeFile(evil, "a\n");
    auto header = runKestrel({"cat", "--plugin", probe.plugin(), "--color=never", "--style=header", evil});
    EXPECT_EQ(header.exitCode, 0) << header.err;
    EXPECT_EQ(header.out, "File: $'" + dir.path().string() + "/\\033]0;PWNED\\a\\033[2Jx'\na\n");
    auto plugin = runKestrel({"cat", "--plugin", (dir / "\x1b[2J.so").string(), "-"}, "a\n");
    EXPECT_EQ(plugin.exitCode, 3);
    EXPECT_NE(plugin.err.find("cannot load plug-in $'" + dir.path().string() + "/\\033[2J.so'"),
              std::string::npos)
        << plugin.err;
}

// A type as the loader takes it (a complete element): kestrel knows a colour set's types from
// prismel-check, which loads the set.
constexpr const char* kOneTypeColorSet =
    "<Prismel><type name=\"cee\" descr=\"C\" exts=\"/\\.c$/\"></type></Prismel>\n";

TEST(KestrelCatCommandLines, ConfigFileGivesOptionsTheCommandLineOverrides) {
    ProbeFolder probe(true, kOneTypeColorSet);
    const std::string file = probe.file("f.txt", "a\nb1\nc\n").string();
    const std::string conf = probe.file("site.conf", "x\n").string();
    const std::string config = probe.file("config",
                                          "# kept settings\n"
                                          "--style=numbers\n"
                                          "\n"
                                          "   --line-range 2:3\n"
                                          "--map-syntax *.conf:cee\n").string();
    const std::string env = "KESTREL_CONFIG=" + config;
    const CommandCase cases[] = {
        {{env}, {"--color=never", "FILE"}, 0, "     2  b1\n     3  c\n"},
        // The command line's --style comes later and wins; ranges add up.
        {{env}, {"--color=never", "--style=plain", "-r", "1", "FILE"}, 0, "a\nb1\nc\n"},
        {{env}, {"--no-config", "--color=never", "FILE"}, 0, "a\nb1\nc\n"},
        {{env}, {"--config-file"}, 0, config + "\n"},
        {{"XDG_CONFIG_HOME=/somewhere"}, {"--config-file"}, 0, "/somewhere/kestrel/config\n"},
    };
    for (const CommandCase& c : cases) {
        auto result = run(probe, c, file);
        EXPECT_EQ(result.exitCode, c.exitCode) << shown(c) << result.err;
        EXPECT_EQ(result.out, c.out) << shown(c);
    }
    // --map-syntax on the command line and from the config: site.conf is told to the plug-in
    // as a name that type cee fits.
    ProbeFolder mapping(true, kOneTypeColorSet);
    auto mapped = run(mapping, {{env}, {"--no-config", "--format=attrs", "-m", "*.conf:cee", conf}, 0, ""}, file);
    EXPECT_EQ(mapped.exitCode, 0) << mapped.err;
    auto fromConfig = run(mapping, {{env}, {"--format=attrs", "--style=plain", conf}, 0, ""}, file);
    EXPECT_EQ(fromConfig.exitCode, 0) << fromConfig.err;
    std::vector<std::string> log = lines(mapping.log());
    ASSERT_EQ(log.size(), 2u) << mapping.log();
    EXPECT_NE(log[0].find("name=x.c"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("name=x.c"), std::string::npos) << log[1];
    auto unknown = run(probe, {{}, {"-m", "*.conf:cobol", conf}, 2, ""}, file);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("no type 'cobol' (it has cee)"), std::string::npos) << unknown.err;

    // A line that is not an option names the file and the line.
    const std::string bad = probe.file("bad-config", "--number\nnumbers please\n").string();
    auto refused = run(probe, {{"KESTREL_CONFIG=" + bad}, {"FILE"}, 2, ""}, file);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "kestrel: cat: config file '" + bad +
                               "' line 2: 'numbers please' is not an option (try 'kestrel cat --help')\n");
    const std::string unknownOption = probe.file("bad-option", "--colours=never\n").string();
    auto refusedOption = run(probe, {{"KESTREL_CONFIG=" + unknownOption}, {"FILE"}, 2, ""}, file);
    EXPECT_EQ(refusedOption.err, "kestrel: cat: config file '" + unknownOption +
                                     "': unknown option '--colours=never' (try 'kestrel cat --help')\n");
}

TEST(KestrelCatCommandLines, ChangesGutterMarksLinesAgainstGitHead) {
    ProbeFolder probe;
    ScratchDir repo;
    auto git = [&](std::vector<std::string> args) {
        std::vector<std::string> argv{"/usr/bin/env", "git", "-C", repo.path().string(), "-c", "user.name=t",
                                      "-c", "user.email=t@example.org"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto result = runProcess(argv);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    };
    git({"init", "-q"});
    writeFile(repo / "notes.txt", "one\ntwo\nthree\nfour\nfive\n");
    git({"add", "notes.txt"});
    git({"commit", "-q", "-m", "first"});
    // Changed: two; added: after three; removed: five.
    writeFile(repo / "notes.txt", "one\nTWO\nthree\nnew\nfour\n");
    auto result = runKestrel({"cat", "--plugin", probe.plugin(), "--color=never", "--style=changes,numbers",
                              (repo / "notes.txt").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "     1    one\n"
              "     2 ~  TWO\n"
              "     3    three\n"
              "     4 +  new\n"
              "     5    four\n");
    // The removed line's mark goes on the line after it; a file outside a work tree has none.
    writeFile(repo / "notes.txt", "one\ntwo\nfour\nfive\n");
    auto removed = runKestrel({"cat", "--plugin", probe.plugin(), "--color=never", "--style=changes",
                               (repo / "notes.txt").string()});
    EXPECT_EQ(removed.out, "   one\n   two\n_  four\n   five\n");
    ScratchDir outside;
    writeFile(outside / "x.txt", "x\n");
    auto plain = runKestrel({"cat", "--plugin", probe.plugin(), "--color=never", "--style=changes",
                             (outside / "x.txt").string()});
    EXPECT_EQ(plain.out, "   x\n");
}

TEST(KestrelCatCommandLines, HelpAndManPageListEveryOption) {
    auto help = runKestrel({"cat", "--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::string man = readFile(std::string(TEST_SOURCE_DIR) + "/../../man/kestrel.1");
    for (const char* option :
         {"--language", "--map-syntax", "--list-languages", "--line-range", "--highlight-line", "--style",
          "--number", "--show-all", "--plain", "--color", "--theme", "--theme-dark", "--theme-light",
          "--list-themes", "--color-depth", "--paging", "--tabs", "--format", "--html-fragment", "--css",
          "--vga", "--plugin", "--width", "--height", "--cursor", "--name", "--config-file", "--no-config",
          "--help", "--version"}) {
        EXPECT_NE(help.out.find(std::string(option) + " "), std::string::npos) << option;
        // The man page writes a dash as \-.
        std::string escaped;
        for (char c : std::string(option)) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.find(escaped), std::string::npos) << option << " is not in man/kestrel.1";
    }
    auto themes = runKestrel({"cat", "--list-themes"});
    EXPECT_EQ(themes.exitCode, 0);
    EXPECT_GE(lines(themes.out).size(), 8u);
    EXPECT_EQ(themes.out.rfind("dark ", 0), 0u) << themes.out;
}

}  // namespace
}  // namespace kestrel_test
