// The password typed on a terminal: the program runs on a pseudo-terminal, the line is typed once
// echo is off, and the terminal must have its echo back afterwards, also when the typing is
// interrupted by a signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "applier_fixture.h"

namespace applier_test {
namespace {

class ApplierPasswordTerminal : public ApplierTest {
protected:
    struct TerminalRun {
        ChildResult result;
        std::string beforeTyping;  // what the terminal showed when the line was typed
        bool echoWasOff = false;
        bool echoBack = false;
    };

    // Runs the program on a new pseudo-terminal and types `typed` once echo is off.
    TerminalRun RunOnTerminal(const std::string &updatePath, const std::string &typed,
                              const char *locale = "C") {
        TerminalRun run;
        int master = -1;
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            // Output bytes as written: no CR added before LF.
            struct termios t;
            tcgetattr(0, &t);
            t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            tcsetattr(0, TCSANOW, &t);
            setenv("LC_ALL", locale, 1);
            if (chdir(tree.c_str()) != 0) _exit(120);
            std::string program = ApplierProgram();
            execl(program.c_str(), program.c_str(), updatePath.c_str(), static_cast<char *>(nullptr));
            _exit(121);
        }
        // Echo goes off when the program waits for the line; type only then, so that nothing
        // typed is flushed away or echoed.
        for (int i = 0; i < 2000 && !run.echoWasOff; ++i) {
            struct termios t;
            if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ECHO)) run.echoWasOff = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Everything up to the prompt is on the terminal already: the console is unbuffered.
        for (;;) {
            struct pollfd ready = {master, POLLIN, 0};
            char buffer[4096];
            if (poll(&ready, 1, 0) <= 0) break;
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            run.beforeTyping.append(buffer, static_cast<size_t>(n));
        }
        run.result.console = run.beforeTyping;
        if (run.echoWasOff && write(master, typed.data(), typed.size()) < 0)
            ADD_FAILURE() << "cannot type";
        char buffer[4096];
        for (;;) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // EIO once the program has ended
            run.result.console.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        run.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        struct termios after;
        run.echoBack = tcgetattr(master, &after) == 0 && (after.c_lflag & ECHO);
        close(master);
        return run;
    }
};

TEST_F(ApplierPasswordTerminal, ExactLineIsAcceptedOthersRefused) {
    Update update;
    update.flags = 0x01 | 0x02;
    update.title = "Pack";
    update.password = "Secret";
    std::string path = WriteUpdate(update);
    // The title, then the prompt, which only a terminal gets.
    std::string head = Banner() + "\r\n " + "Pack  " + "Password: ";
    struct Case {
        std::string typed;
        bool accepted;
    } cases[] = {
        {"Secret\r", true}, {"Secret!\r", false}, {"Secre\r", false}, {"\r", false},
        {"Sekret\r", false},
    };
    for (const Case &c : cases) {
        TerminalRun run = RunOnTerminal(path, c.typed);
        EXPECT_TRUE(run.echoWasOff) << c.typed;
        EXPECT_TRUE(run.echoBack) << c.typed;
        EXPECT_EQ(run.beforeTyping, head);
        if (c.accepted) {
            EXPECT_EQ(run.result.status, 0);
            EXPECT_EQ(run.result.console,
                      head + "\r\n \r\n " + Summary(0, 0, 0, 0, 0, 0) + "\r\n \r\n ");
        } else {
            EXPECT_EQ(run.result.status, 254) << c.typed;
            // Nothing typed shows: the console holds the prompt and the refusal only.
            EXPECT_EQ(run.result.console, head + Msg(7)) << c.typed;
        }
    }
}

TEST_F(ApplierPasswordTerminal, EmptyFieldAcceptsAnyLine) {
    Update update;
    update.flags = 0x02;
    std::string path = WriteUpdate(update);
    for (const std::string &typed : {std::string("\r"), std::string("whatever\r")}) {
        TerminalRun run = RunOnTerminal(path, typed);
        EXPECT_EQ(run.result.status, 0) << typed;
        EXPECT_TRUE(run.echoBack);
    }
}

TEST_F(ApplierPasswordTerminal, InterruptRestoresEcho) {
    Update update;
    update.flags = 0x02;
    update.password = "Secret";
    TerminalRun run = RunOnTerminal(WriteUpdate(update), "Sec\x03");
    EXPECT_TRUE(run.echoWasOff);
    EXPECT_EQ(run.result.status, 128 + SIGINT);
    EXPECT_TRUE(run.echoBack);
}

TEST_F(ApplierPasswordTerminal, Utf8TerminalShowsTheArrowsAsUnicode) {
    Update update;
    update.flags = 0x02;
    update.records.push_back(AddDirectoryRecord("made"));
    TerminalRun run = RunOnTerminal(WriteUpdate(update), "\r", "C.UTF-8");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_NE(run.result.console.find("\xE2\x89\xA1\xE2\x89\xA1\xE2\x89\xA1>> Successful! "),
              std::string::npos);
    EXPECT_EQ(run.result.console.find('\xF0'), std::string::npos);
}

}  // namespace
}  // namespace applier_test
