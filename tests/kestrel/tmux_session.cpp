// Driving a program in tmux for the viewer tests (see tmux_session.h).
#include "tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace kestrel_test {

// Runs a command in a detached tmux session on a private server and drives it through separate
// tmux client calls, which all go through tmux() and share the socket name. Sending keys or
// resizing does not wait for the program to react, so a caller polls with waitFor before checking
// the screen. The shell writes the command's exit status to a file in the scratch folder, where
// waitForExit picks it up.
TmuxSession::TmuxSession(const std::string& command, int columns, int rows) {
    static int sessions = 0;
    // The process id keeps test processes apart and the counter keeps sessions within one apart:
    // the second session of process 812 gets kestrel-test-812-2.
    socket_ = "kestrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    // The screen stays readable after the program ends.
    writeFile(dir_ / "tmux.conf", "set -g remain-on-exit on\nset -g status off\n");
    tmux({"-f", (dir_ / "tmux.conf").string(), "new-session", "-d", "-x", std::to_string(columns), "-y",
          std::to_string(rows),
          "env TERM=tmux-256color " + command + "; echo $? > " + (dir_ / "status").string()});
}

TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

ProcessResult TmuxSession::tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"/usr/bin/tmux", "-L", socket_});
    return runProcess(args);
}

std::string TmuxSession::screen(bool escapes) const {
    if (escapes) return tmux({"capture-pane", "-p", "-e"}).out;
    return tmux({"capture-pane", "-p"}).out;
}

std::string TmuxSession::withScrollback() const {
    // A start of "-" means the oldest line of the history, not the top of the visible screen.
    return tmux({"capture-pane", "-p", "-S", "-"}).out;
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args{"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void TmuxSession::resize(int columns, int rows) const {
    tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxSession::waitFor(const std::function<bool(const std::string&)>& test, bool escapes) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (test(screen(escapes))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int TmuxSession::waitForExit() const {
    // tmux does not always keep a dead pane's exit status, so the shell writes it to a file.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string status = readFile(dir_ / "status");
        // The redirection creates the file empty before echo fills it, so the final newline shows
        // that the number is complete; "0\n" gives 0.
        if (!status.empty() && status.back() == '\n') return std::stoi(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

}  // namespace kestrel_test
