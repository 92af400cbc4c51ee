// kestrel cat --threads: several files painted at once and one file painted in chunks must give
// the output of one thread byte for byte. The colour set restarts only 3 lines above a window
// (backparse), chunks are a few lines (--chunk-lines) and pages fewer (--height), so that a
// chunk's guessed state is wrong wherever a block is open across its first line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {
namespace {

namespace fs = std::filesystem;


class KestrelThreads : public ::testing::Test {
protected:
    KestrelThreads() {
        fs::copy_file(PRISMEL_PLUGIN, dir_ / "prismel.so");
        fs::copy_file(TEST_SOURCE_DIR "/fixtures/chunks/colorset.hrc", dir_ / "colorset.hrc");
    }
    std::string file(const std::string& name, const std::string& text) const {
        writeFile(dir_ / name, text);
        return (dir_ / name).string();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    ProcessResult cat(const std::vector<std::string>& options, const std::string& threads,
                      const std::string& input = "") const {
        std::vector<std::string> args{"cat", "--no-config", "--plugin",
                                      (dir_ / "prismel.so").string(), "--threads", threads};
        args.insert(args.end(), options.begin(), options.end());
        return runKestrel(args, input);
    }
    // The run on 4 threads gives what the run on one gives: output, messages and exit status.
    void expectSameAsOneThread(const std::vector<std::string>& options, const std::string& what,
                               const std::string& input = "", const std::string& threads = "4") {
        const ProcessResult one = cat(options, "1", input);
        const ProcessResult four = cat(options, threads, input);
        EXPECT_EQ(four.exitCode, one.exitCode) << what;
        EXPECT_EQ(four.err, one.err) << what;
        EXPECT_EQ(four.out, one.out) << what;
    }

private:
    ScratchDir dir_;
};

std::string lines(long count, const std::string& line) {
    std::string text;
    for (long n = 0; n < count; ++n) text += line + " " + std::to_string(n) + "\n";
    return text;
}

TEST_F(KestrelThreads, OneFileInChunksIsPaintedAsOnOneThread) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        // A comment opened two lines above a chunk's first line (within backparse).
        {"comment across a chunk start", lines(8, "if") + "/* a\n" + lines(6, "b") + "*/ 7\n" +
                                             lines(30, "if")},
        // Open for far more than backparse lines, across several chunks.
        {"comment over several chunks",
         lines(3, "x") + "/* open\n" + lines(40, "if") + "*/ 9\n" + lines(25, "if")},
        // A heredoc across chunk starts whose lines look like heredocs of their own: the guess
        // opens "EOF" inside "END", and only the start line tells the two apart.
        {"heredoc across chunk starts",
         lines(5, "if") + "x <<END\n" + lines(7, "$v") + "y <<EOF\n" + lines(9, "$w") +
             "EOF\n" + lines(4, "$z") + "END\n" + lines(20, "if")},
        // Nothing open anywhere: every guess is right at once.
        {"no blocks", lines(90, "if 1")},
        // Line ends as the file has them, and a last line without one.
        {"crlf and no last line end", "if 1\r\n/* a\r\n" + lines(30, "b") + "*/\r\nlast 2"},
    };
    for (const Case& c : cases) {
        const std::string f = file("case.chk", c.text);
        for (const char* format : {"--format=attrs", "--format=ansi", "--format=html"}) {
            expectSameAsOneThread({format, "--height", "4", "--chunk-lines", "10", f},
                                  std::string(c.name) + " " + format);
        }
        expectSameAsOneThread({"--format=ansi", "-n", "--height", "3", "--chunk-lines", "7", f},
                              std::string(c.name) + " with numbers");
    }
}

// With little static TLS left for further namespaces (a glibc tunable), only a few instances
// load and the other workers get none: their chunks and files fall to the rest, the real parse
// among them waiting for no worker that is not there.
TEST_F(KestrelThreads, WorkersWithoutAnInstanceLeaveTheirPartToTheOthers) {
    struct Tunables {
        Tunables() {
            ::setenv("GLIBC_TUNABLES", "glibc.rtld.nns=1:glibc.rtld.optional_static_tls=0", 1);
        }
        ~Tunables() { ::unsetenv("GLIBC_TUNABLES"); }
    } tunables;
    const std::string f = file("lost.chk", lines(3, "x") + "/* open\n" + lines(40, "if") +
                                               "*/ 9\n" + lines(60, "if") + "/* to the end\n" +
                                               lines(30, "if"));
    for (const char* threads : {"2", "4", "8"}) {
        expectSameAsOneThread({"--format=attrs", "--height", "4", "--chunk-lines", "10", f},
                              std::string("chunks on ") + threads, "", threads);
        expectSameAsOneThread({"--format=attrs", "--height", "2", f, f, f, f, f, f, f, f, f},
                              std::string("files on ") + threads, "", threads);
    }
}

// A user allowed three threads (a uid of its own, so that no other process counts): most of
// the line index's threads and the workers cannot start, and the run goes on without them.
TEST_F(KestrelThreads, ThreadsThatCannotStartLeaveTheirPartToTheOthers) {
    if (::geteuid() != 0) GTEST_SKIP() << "running kestrel as another user needs root";
    const std::string f = file("limited.chk", "/* a\n" + lines(550000, "if 1 /* b */ c"));
    fs::permissions(fs::path(f).parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                                   fs::perms::group_exec | fs::perms::others_read |
                                                   fs::perms::others_exec);
    const ProcessResult one = cat({"--format=plain", f}, "1");
    // 1: no thread can start at all (the one-thread path); 2 and 3: some can. A sanitizer build's
    // leak check at exit needs a thread of its own, so it is off in these runs.
    for (const char* threads : {"--nproc=1", "--nproc=2", "--nproc=3"}) {
        const ProcessResult limited = runProcess(
            {"/usr/bin/setpriv", "--reuid=64999", "--regid=64999", "--clear-groups", "prlimit",
             threads, "/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", KESTREL_PROGRAM, "cat",
             "--no-config", "--plugin", path("prismel.so"), "--threads", "8", "--format=plain", f});
        EXPECT_EQ(limited.exitCode, 0) << threads << ": " << limited.err;
        EXPECT_TRUE(limited.out == one.out)
            << threads << ": " << limited.out.size() << " bytes, not " << one.out.size();
    }
}

TEST_F(KestrelThreads, FilesThatCannotBeCutStayWhole) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"one long line", std::string(200000, 'x') + " /* 1 */\n"},
        {"one long line without an end", std::string(70000, '7')},
        {"a long line among short ones", lines(20, "if") + std::string(100000, '5') + "\n" +
                                             lines(20, "/* x */")},
    };
    for (const Case& c : cases) {
        const std::string f = file("case.chk", c.text);
        expectSameAsOneThread({"--format=attrs", "--height", "4", "--chunk-lines", "5", f}, c.name);
        expectSameAsOneThread({"--format=ansi", f}, c.name);
    }
}

TEST_F(KestrelThreads, SeveralFilesAreWrittenInTheirOrder) {
    std::vector<std::string> files;
    for (int n = 0; n < 12; ++n) {
        files.push_back(file("f" + std::to_string(n) + ".chk",
                             "/* file " + std::to_string(n) + "\n" + lines(n * 3, "if") + "*/\n"));
    }
    // One that is not there and one that is a folder, among readable ones.
    files.insert(files.begin() + 3, path("missing.chk"));
    fs::create_directory(path("folder.chk"));
    files.insert(files.begin() + 8, path("folder.chk"));
    files.push_back(file("empty.chk", ""));
    for (std::vector<std::string> options :
         {std::vector<std::string>{"--format=attrs"}, {"--format=html"}, {"--format=plain"},
          {"--format=ansi", "--style=full"}, {"--format=html", "--style=header,numbers"}}) {
        const std::string what = options[0] + (options.size() > 1 ? " " + options[1] : "");
        options.insert(options.end(), {"--height", "2"});
        options.insert(options.end(), files.begin(), files.end());
        expectSameAsOneThread(options, what);
        EXPECT_NE(cat(options, "4").exitCode, 0);
    }
    // Standard input named twice: the first takes all its lines, as on one thread.
    expectSameAsOneThread({"--format=attrs", "-l", "chk", "-", files[0], "-"}, "standard input",
                          "/* a\nb */ 1\n");
    // The files are also chunked when alone.
    expectSameAsOneThread({"--format=attrs", "--chunk-lines", "3", files[5]}, "alone");
}

// The file loses its end while kestrel's output waits in a pipe that is not read: the pages
// near the end are not painted yet (the workers keep within a few chunks of the one being
// written), and are read after the cut. A cut inside the last page of the mapping raises no
// fault there: it reads as zeros, and only the file's size tells.
TEST_F(KestrelThreads, AFileThatShrinksWhileShownInChunksIsAnError) {
    const std::string line(150, 'x');
    const std::string text = lines(6000, "/* " + line + " */ if");
    for (const char* cut : {"10", "500000"}) {
        const std::string f = file("shrinks.chk", text);
        // The output is held back until the file was cut: one byte is read, then the rest.
        const std::string script =
            "{ \"$1\" cat --no-config --plugin \"$2\" --threads 2 --format=plain --height 20 "
            "--chunk-lines 50 \"$3\"; echo \"status $?\" >&2; } | "
            "{ dd bs=1 count=1 of=/dev/null 2>/dev/null; truncate -s -\"$4\" \"$3\"; "
            "cat >/dev/null; }";
        const ProcessResult run = runProcess(
            {"/bin/sh", "-c", script, "sh", KESTREL_PROGRAM, path("prismel.so"), f, cut});
        EXPECT_NE(run.err.find("it shrank while it was shown"), std::string::npos)
            << cut << ": " << run.err;
        EXPECT_NE(run.err.find("status 2"), std::string::npos) << cut << ": " << run.err;
    }
}

// A comment open to the end leaves every chunk but the first ones started to the real parse,
// which must still keep within a few chunks of the one being written, or a slow reader would
// have the whole output held in memory. Seen from outside: a line near the end that changes
// while the output waits in the pipe is shown as it is by then, as on one thread.
TEST_F(KestrelThreads, ChunksArePaintedOnlyAFewAheadOfTheOutput) {
    const std::string head = "/* open to the end\n" + lines(6000, std::string(150, 'x') + " if");
    const std::string last = std::string(150, 'z') + " changed\n";
    const std::string before = std::string(last.size(), '-');
    const std::string f = file("changes.chk", head + before);
    // One byte is read, then (a moment later, for a parse running ahead to get far) the last
    // line is rewritten in place, then the rest is read.
    const std::string script =
        "\"$1\" cat --no-config --plugin \"$2\" --threads 2 --format=plain --height 20 \"$3\" | "
        "{ dd bs=1 count=1 2>/dev/null; sleep 0.2; "
        "printf %s \"$5\" | dd of=\"$3\" bs=1 seek=\"$4\" conv=notrunc 2>/dev/null; cat; }";
    const ProcessResult run = runProcess({"/bin/sh", "-c", script, "sh", KESTREL_PROGRAM,
                                          path("prismel.so"), f, std::to_string(head.size()),
                                          last});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out == head + last) << run.out.size() << " bytes, ending "
                                        << run.out.substr(run.out.size() - last.size());
}

}  // namespace
}  // namespace kestrel_test
