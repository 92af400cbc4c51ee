// A program running in a real terminal for the viewer tests: a private tmux server runs it in a
// detached session of a fixed size; the tests type keys with send-keys and read the screen with
// capture-pane, polling until the screen shows what they wait for (no fixed sleeps).
#ifndef KESTREL_TESTS_TMUX_SESSION_H
#define KESTREL_TESTS_TMUX_SESSION_H

#include <functional>
#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {

class TmuxSession {
public:
    TmuxSession(const std::string& command, int columns, int rows);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // The screen as text; with escapes, colours as SGR sequences.
    std::string screen(bool escapes = false) const;
    // The screen with the lines scrolled off its top before it (a program's output can be pushed
    // there while the session settles its size).
    std::string withScrollback() const;
    void sendKeys(const std::vector<std::string>& keys) const;
    void resize(int columns, int rows) const;
    // Polls the screen until test holds (at most ten seconds); false on time-out.
    bool waitFor(const std::function<bool(const std::string&)>& test, bool escapes = false) const;
    bool waitForText(const std::string& text) const {
        return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    // Waits for the program to end; its exit status, or -1 when it did not end in time.
    int waitForExit() const;

private:
    ProcessResult tmux(std::vector<std::string> args) const;

    ScratchDir dir_;
    std::string socket_;
};

}  // namespace kestrel_test

#endif
