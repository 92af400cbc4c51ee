// Driving a program in tmux for the viewer tests (see tmux_session.h).
#include "tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace kestrel_test {

TmuxSession::TmuxSession(const std::string& command, int columns, int rows) {
    static int sessions = 0;
    socket_ = "kestrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    // The pane stays after the program ends, so that its exit status can be read.
    writeFile(dir_ / "tmux.conf", "set -g remain-on-exit on\nset -g status off\n");
    tmux({"-f", (dir_ / "tmux.conf").string(), "new-session", "-d", "-x", std::to_string(columns), "-y",
          std::to_string(rows), "env TERM=tmux-256color " + command});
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
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string state = tmux({"display-message", "-p", "#{pane_dead} #{pane_dead_status}"}).out;
        if (state.rfind("1 ", 0) == 0) return std::stoi(state.substr(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

}  // namespace kestrel_test
