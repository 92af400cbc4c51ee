// The run of the program as a whole: command line, banner, title, password from standard input,
// summary and exit statuses.
#include <gtest/gtest.h>

#include "applier_fixture.h"

namespace applier_test {
namespace {

using ApplierDriver = ApplierTest;

const std::string kNoFile = Msg(33);

TEST_F(ApplierDriver, CommandLineIsTrimmedAndTakenWhole) {
    Update empty;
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
    verify.flags = 0x08;
    verify.records.push_back(UpdateRecord("missing.txt", "m.bak", "missing.txt", "a", "b", Patch().End()));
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
    update.flags = 0x01 | 0x02;
    update.title = "Pack";
    update.password = "Secret";
    update.records.push_back(AddDirectoryRecord("made"));
    std::string path = WriteUpdate(update);
    std::string head = Banner() + "\r\n " + "Pack  ";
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
        if (Exists("made")) rmdir((tree + "/made").c_str());
    }
}

TEST_F(ApplierDriver, EmptyPasswordFieldAcceptsAnyLine) {
    Update update;
    update.flags = 0x02;
    for (const std::string &line : {std::string(""), std::string("anything at all")}) {
        layer.SetKeyboardLine(line);
        EXPECT_EQ(RunEngine(update), 0) << line;
        EXPECT_EQ(Console(), Banner() + "\r\n " + "\r\n " + "\r\n " + Summary(0, 0, 0, 0, 0, 0) +
                                 "\r\n \r\n ");
    }
}

TEST_F(ApplierDriver, RunWithEveryOperationFailedCompletesWithStatus252) {
    Update update;
    update.records.push_back(UpdateRecord("gone.txt", "gone.bak", "gone.txt", "a", "b", Patch().End()));
    update.records.push_back(AddRecord("none\\new.txt", "data"));  // no such directory
    // The summary as always, and a status that tells a script that something was not done.
    EXPECT_EQ(RunEngine(update), -4);
    EXPECT_EQ(Console(), Banner() + "\r\n \r\n \r\n " + Msg(8) + "gone.txt " + Msg(11) + Msg(15) +
                             "none\\new.txt " + Msg(23) + Summary(0, 0, 0, 0, 0, 0) + Msg(32) +
                             "gone.txt \r\n none\\new.txt \r\n " + "\r\n \r\n ");
    EXPECT_TRUE(Snapshot().empty());
}

}  // namespace
}  // namespace applier_test
