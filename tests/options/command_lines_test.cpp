// The command lines of every program we ship read the same way: --help and --version after a
// command, "--opt=value" as "--opt value", bundled short options, "--" before a name that
// begins with a dash, and errors that quote what was typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_runner.h"

namespace {

using kestrel_test::runProcess;
using kestrel_test::ScratchDir;
using kestrel_test::writeFile;

// Ends in a slash so that a program name can be appended directly, and shown() cuts that folder
// off again.
const std::string kBin = PROJECT_BINARY_DIR "/bin/";

// Makes the label for a failed check: each word is cut to what follows its last slash, so
// "/b/bin/kestrel" becomes "kestrel". A word with no slash stays whole, because rfind gives npos
// and adding 1 wraps it to 0. An option joined to a path loses its name too: "--text=/t/a.txt"
// shows as "a.txt".
std::string shown(const std::vector<std::string>& command) {
    std::string text;
    for (const std::string& word : command) text += word.substr(word.rfind('/') + 1) + " ";
    return text;
}

TEST(CommandLines, VersionAndHelpAfterAnyCommand) {
    // The space and the newline belong to the expected text, since the output is compared whole:
    // an extra line or a missing newline fails.
    const std::string version = " " PROJECT_VERSION "\n";
    // The expected name is the program's even after a command: "kestrel cat --version" answers as
    // kestrel, not as cat.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{kBin + "kestrel", "cat", "--version"}, "kestrel" + version},
        {{kBin + "kestrel", "cat", "-V"}, "kestrel" + version},
        {{kBin + "kestrel", "type", "--version"}, "kestrel" + version},
        {{kBin + "kestrel", "lsp", "--version"}, "kestrel" + version},
        {{kBin + "mkupdate", "build", "--version"}, "mkupdate" + version},
        {{kBin + "mkupdate", "list", "-V"}, "mkupdate" + version},
        {{kBin + "mkupdate", "check", "--version"}, "mkupdate" + version},
        {{kBin + "prismel-check", "-V"}, "prismel-check" + version},
        {{kBin + "lh5pack", "-V"}, "lh5pack" + version},
    };
    // EXPECT rather than ASSERT lets the loop go on after a failure, so one run reports every
    // command that differs.
    for (const auto& [command, out] : cases) {
        auto result = runProcess(command);
        EXPECT_EQ(result.exitCode, 0) << shown(command) << result.err;
        EXPECT_EQ(result.out, out) << shown(command);
    }
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{kBin + "kestrel", "cat", "-h"},
                                               {kBin + "mkupdate", "build", "--help"},
                                               {kBin + "mkupdate", "check", "-h"},
                                               {kBin + "prismel-check", "-h"},
                                               {kBin + "lh5pack", "--help"}}) {
        auto result = runProcess(command);
        EXPECT_EQ(result.exitCode, 0) << shown(command);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: the result is 0 or npos, and anything printed before "usage: " fails.
        EXPECT_EQ(result.out.rfind("usage: ", 0), 0u) << shown(command) << result.out;
    }
}

TEST(CommandLines, ValuesBundlesAndTheEndOfOptions) {
    ScratchDir dir;
    // The file holds a single line, so the range 1:1 used below selects all of it.
    writeFile(dir / "-dash.txt", "hello\n");
    // "--opt=value" and "--opt value" give the same; so do "-ab" and "-a -b".
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> same = {
        {{kBin + "kestrel", "cat", "-p", "--line-range=1:1", "--", (dir / "-dash.txt").string()},
         {kBin + "kestrel", "cat", "-p", "--line-range", "1:1", "--", (dir / "-dash.txt").string()}},
        {{kBin + "kestrel", "cat", "-pn", (dir / "-dash.txt").string()},
         {kBin + "kestrel", "cat", "-p", "-n", (dir / "-dash.txt").string()}},
        {{kBin + "prismel-check", "--text=" + (dir / "-dash.txt").string()},
         {kBin + "prismel-check", "--text", (dir / "-dash.txt").string()}},
    };
    for (const auto& [a, b] : same) {
        auto first = runProcess(a);
        auto second = runProcess(b);
        EXPECT_EQ(first.exitCode, second.exitCode) << shown(a);
        EXPECT_EQ(first.out, second.out) << shown(a);
        EXPECT_EQ(first.err, second.err) << shown(a);
    }
    // The loop above would also pass if both spellings failed in the same way; this ties the first
    // pair to the file's real text.
    EXPECT_EQ(runProcess(same[0].first).out, "hello\n");

    // Errors quote the word as typed, and the exit status is 2 everywhere.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{kBin + "kestrel", "cat", "-ln"}, "cat: the colour set has no type 'n'"},
        {{kBin + "kestrel", "cat", "-pZ", "x"}, "unknown option '-Z' in '-pZ'"},
        {{kBin + "mkupdate", "build", "--title"}, "option '--title' needs a value"},
        {{kBin + "mkupdate", "check", "--tree=x", "--bogus", "u"}, "unknown option '--bogus'"},
        {{kBin + "prismel-check", "--strict=yes"}, "option '--strict' takes no value (in '--strict=yes')"},
        {{kBin + "lh5pack", "-dz", "a", "b"}, "unknown option '-z' in '-dz'"},
    };
    // "-ln" expects a complaint about the type 'n', not about an option: -l takes the rest of its
    // word as its value, unlike the flags bundled in "-pZ".
    for (const auto& [command, message] : refused) {
        auto result = runProcess(command, "a\n");
        EXPECT_EQ(result.exitCode, 2) << shown(command) << result.err;
        // The message is looked for anywhere in the error text, so other words may stand around
        // it.
        EXPECT_NE(result.err.find(message), std::string::npos) << shown(command) << result.err;
    }
}

}  // namespace
