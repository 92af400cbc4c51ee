// The run of the program as a whole: command line, --help and --version, banner, title, password
// from standard input, summary and exit statuses.
#include <gtest/gtest.h>

#include "applier_fixture.h"

namespace applier_test {
namespace {

using ApplierDriver = ApplierTest;

// Checks whole runs by comparing the complete console text and the exit status. Tests about
// arguments, standard input and exit codes start the built program; the others run the engine in
// the test process, where a negative result takes the place of the exit status. Expected texts are
// put together from the message table, so the tests fix the order of messages and line ends, not
// the wording. Most tests loop over a table of cases that share one tree.
const std::string kNoFile = Msg(33);

TEST_F(ApplierDriver, CommandLineIsTrimmedAndTakenWhole) {
    Update empty;
    // The blank in the name lets the cases below tell trimming at the ends from changes inside the
    // path.
    WriteUpdate(empty, "my update.upd");
    std::string done = Banner() + "\r\n " + "\r\n " + "\r\n " + Summary(0, 0, 0, 0, 0, 0) +
                       "\r\n " + "\r\n ";
    struct Case {
        std::vector<std::string> args;
        std::string console;
        int status;
    } cases[] = {
        {{}, Banner() + kNoFile, 254},
        {{"   "}, Banner() + kNoFile, 254},
        {{" \t", "\x01"}, Banner() + kNoFile, 254},
        // Blanks around the path go, inner blanks stay; the arguments join with one blank.
        {{"  " + root + "/my update.upd \t "}, done, 0},
        {{root + "/my", "update.upd"}, done, 0},
        // Quotes are part of the path.
        {{"\"" + root + "/my update.upd\""}, Banner() + kNoFile, 254},
        {{root + "/missing.upd"}, Banner() + kNoFile, 254},
    };
    for (const Case &c : cases) {
        ChildResult run = RunProgram(c.args);
        EXPECT_EQ(run.console, c.console) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(run.status, c.status) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST_F(ApplierDriver, ExitStatusesOfTheProgram) {
    Update verify;
    // With this flag the files are checked first: the missing file ends the run with a failure
    // list but no summary.
    verify.flags = 0x08;
    verify.records.push_back(UpdateRecord("missing.txt", "m.bak", "missing.txt", "a", "b", Patch().End()));
    // Forty zero bytes are framed in place of a real layout; the run reports Msg(4) right after
    // the banner and opens no summary.
    std::string damagedPath = WriteUpdateBytes(Frame(std::string(40, '\0')), "damaged.upd");
    struct Case {
        std::string path;
        std::string console;
        int status;
    } cases[] = {
        {WriteUpdate(verify, "verify.upd"),
         Banner() + "\r\n \r\n " + Msg(8) + "missing.txt " + Msg(11) + Msg(12) + Msg(32) +
             "missing.txt \r\n " + "\r\n \r\n ",
         253},
        {damagedPath, Banner() + Msg(4) + "\r\n \r\n ", 253},
    };
    for (const Case &c : cases) {
        ChildResult run = RunProgram({c.path});
        EXPECT_EQ(run.console, c.console) << c.path;
        EXPECT_EQ(run.status, c.status) << c.path;
    }
}

TEST_F(ApplierDriver, TitleIsStrippedAndShownOnlyWithItsFlag) {
    // All line ends at the end of the title go, not just one pair, and two blanks follow. With the
    // flag set an empty title still prints those blanks; without it a title that is present prints
    // nothing.
    struct Case {
        uint16_t flags;
        std::string title;
        std::string shown;
    } cases[] = {
        {0x01, "Release 2\r\n", "Release 2  "},
        {0x01, "Release 2\n\r\n", "Release 2  "},
        {0x01, "", "  "},
        {0x01, "\r\n", "  "},
        {0x00, "Release 2", ""},
    };
    for (const Case &c : cases) {
        Update update;
        update.flags = c.flags;
        update.title = c.title;
        EXPECT_EQ(RunEngine(update), 0);
        EXPECT_EQ(Console(), Banner() + "\r\n " + c.shown + "\r\n " + "\r\n " +
                                 Summary(0, 0, 0, 0, 0, 0) + "\r\n \r\n ");
    }
}

TEST_F(ApplierDriver, PasswordFromStandardInputWithoutTerminal) {
    Update update;
    // 0x01 shows the title and 0x02 asks for the password.
    update.flags = 0x01 | 0x02;
    update.title = "Pack";
    update.password = "Secret";
    // This record is the witness: the directory may appear only after an accepted line.
    update.records.push_back(AddDirectoryRecord("made"));
    std::string path = WriteUpdate(update);
    // The title is printed before the password is judged, so refused runs show it too. No prompt
    // is expected, as the child has no terminal.
    std::string head = Banner() + "\r\n " + "Pack  ";
    // The line end, with or without a carriage return, is not part of the password. Otherwise the
    // match is exact: one character more, one less or another case is refused.
    struct Case {
        std::string line;
        bool accepted;
    } cases[] = {
        {"Secret\n", true},
        {"Secret\r\n", true},
        {"Secret", true},  // the end of the input ends the line
        {"Secret!\n", false},
        {"Secre\n", false},
        {"secret\n", false},
        {"\n", false},
        {"", false},
    };
    for (const Case &c : cases) {
        ChildResult run = RunProgram({path}, c.line);
        if (c.accepted) {
            EXPECT_EQ(run.status, 0) << c.line;
            EXPECT_EQ(run.console, head + "\r\n " + "\r\n " + Msg(13) + "made " + Msg(22) +
                                       Summary(1, 0, 0, 0, 0, 0) + "\r\n \r\n ");
        } else {
            EXPECT_EQ(run.status, 254) << c.line;
            EXPECT_EQ(run.console, head + Msg(7)) << c.line;
            EXPECT_FALSE(Exists("made")) << c.line;
        }
        // The next case needs a tree without the directory: an accepted one expects it to be
        // counted as added, a refused one expects it to be absent.
        if (Exists("made")) rmdir((tree + "/made").c_str());
    }
}

// An input without line ends (/dev/zero) is read no further than the longest line.
TEST_F(ApplierDriver, PasswordReadingStopsAtTheLongestLine) {
    Update update;
    update.flags = 0x02;
    update.password = "Secret";
    // This input never ends, so a reader without a limit would keep the child running and
    // RunProgram waiting for good.
    ChildResult run = RunProgram({WriteUpdate(update)}, "", "/dev/zero");
    EXPECT_EQ(run.status, 254);
    EXPECT_EQ(run.console, Banner() + "\r\n " + Msg(7));
}

TEST_F(ApplierDriver, HelpAndVersionOnlyAsTheOnlyArgument) {
    ChildResult help = RunProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help goes to standard output alone; not even the banner reaches the console.
    EXPECT_EQ(help.console, "");
    EXPECT_NE(help.output.find("usage: applier UPDATE-FILE"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("252"), std::string::npos) << help.output;
    ChildResult version = RunProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("applier ") + PROJECT_VERSION + "\n");
    // With anything else on the command line they are part of the update file's path.
    for (std::vector<std::string> args : {std::vector<std::string>{"--help", "x"}, {"--version", ""}, {" --help"}}) {
        // Even an empty second argument or a leading blank turns the option into a path, which
        // then names no file.
        ChildResult run = RunProgram(args);
        EXPECT_EQ(run.status, 254) << args[0];
        EXPECT_EQ(run.console, Banner() + kNoFile);
        EXPECT_EQ(run.output, "");
    }
}

// Titles and names come from the update file: their control bytes must not reach the terminal.
TEST_F(ApplierDriver, ControlBytesOfTitlesAndNamesAreShownVisibly) {
    Update update;
    update.flags = 0x01;
    // Control bytes are expected as a caret and the byte with bit 0x40 flipped: 0x1b becomes ^[,
    // 0x07 becomes ^G and 0x7f becomes ^?.
    update.title = "\x1b]0;owned\x07Pack\x7f";
    update.records.push_back(AddRecord("a\x1b[2Jb.txt", "x"));
    // No such directory exists, yet the deletion counts as done: it is the 1 under directories
    // deleted in the summary.
    update.records.push_back(DeleteDirectoryRecord("none\\\x1b[H"));
    update.records.push_back(DeleteRecord("C:\\\x1b[H"));  // refused: listed at the end
    // The one refused record is enough for -4, although the other two were carried out.
    EXPECT_EQ(RunEngine(update), -4);
    EXPECT_EQ(Console(), Banner() + "\r\n ^[]0;owned^GPack^?  \r\n \r\n " + Msg(15) + "a^[[2Jb.txt " +
                             Msg(22) + Msg(14) + "none\\^[[H " + Msg(22) + Msg(16) + "C:\\^[[H " + Msg(5) +
                             Summary(0, 1, 1, 0, 0, 0) + Msg(32) + "C:\\^[[H \r\n \r\n \r\n ");
    // Only the display changes; the file on disk keeps the raw bytes in its name.
    EXPECT_EQ(ReadFile("a\x1b[2Jb.txt"), "x");
}

TEST_F(ApplierDriver, EmptyPasswordFieldAcceptsAnyLine) {
    Update update;
    update.flags = 0x02;
    for (const std::string &line : {std::string(""), std::string("anything at all")}) {
        // No password is set in the update, so both an empty line and an arbitrary one must pass.
        layer.SetKeyboardLine(line);
        EXPECT_EQ(RunEngine(update), 0) << line;
        EXPECT_EQ(Console(), Banner() + "\r\n " + "\r\n " + "\r\n " + Summary(0, 0, 0, 0, 0, 0) +
                                 "\r\n \r\n ");
        // The layer shows it only on a terminal.
        EXPECT_EQ(layer.Prompt(), Msg(18).substr(0, Msg(18).size() - 1));
    }
}

TEST_F(ApplierDriver, RunWithEveryOperationFailedCompletesWithStatus252) {
    Update update;
    // The file to patch is missing, and the run must still go on to the next record.
    update.records.push_back(UpdateRecord("gone.txt", "gone.bak", "gone.txt", "a", "b", Patch().End()));
    update.records.push_back(AddRecord("none\\new.txt", "data"));  // no such directory
    // The summary as always, and a status that tells a script that something was not done.
    EXPECT_EQ(RunEngine(update), -4);
    // Both names appear in the failure list and every count stays at zero. As an exit status, -4
    // is seen as 256 - 4 = 252.
    EXPECT_EQ(Console(), Banner() + "\r\n \r\n \r\n " + Msg(8) + "gone.txt " + Msg(11) + Msg(15) +
                             "none\\new.txt " + Msg(23) + Summary(0, 0, 0, 0, 0, 0) + Msg(32) +
                             "gone.txt \r\n none\\new.txt \r\n " + "\r\n \r\n ");
    // The failed operations leave nothing behind: no backup, no temporary file and no directory
    // made for the new file.
    EXPECT_TRUE(Snapshot().empty());
}

}  // namespace
}  // namespace applier_test
