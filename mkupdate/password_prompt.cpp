// The terminal's echo is restored by a signal handler too, so an interrupted prompt never leaves
// the user typing blind.
#include "mkupdate/password_prompt.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace mkupdate {
namespace {

// Prompts on the terminal itself, so redirected standard input is not read. The descriptor and the
// saved settings are globals because restoreAndDie, a signal handler, can reach them no other way.
// Both must be set before the handlers are installed, and the handlers before echo goes off.
int ttyFd = -1;
struct termios saved;

void restoreAndDie(int sig) {
    tcsetattr(ttyFd, TCSAFLUSH, &saved);
    signal(sig, SIG_DFL);
    // The signal stays blocked while its handler runs, so the default action ends the process once
    // this returns.
    raise(sig);
}

}  // namespace

std::optional<std::string> askPassword(const char *prompt) {
    ttyFd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (ttyFd < 0) return std::nullopt;
    if (tcgetattr(ttyFd, &saved) != 0) {
        ::close(ttyFd);
        return std::nullopt;
    }
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Still echoes the newline, so later output starts on a fresh line.
    quiet.c_lflag |= ECHONL;
    struct sigaction act {
    }, oldInt{}, oldTerm{}, oldHup{};
    act.sa_handler = restoreAndDie;
    sigaction(SIGINT, &act, &oldInt);
    sigaction(SIGTERM, &act, &oldTerm);
    sigaction(SIGHUP, &act, &oldHup);
    (void)!::write(ttyFd, prompt, std::strlen(prompt));
    tcsetattr(ttyFd, TCSAFLUSH, &quiet);
    std::string line;
    bool ended = false;
    char c;
    for (;;) {
        ssize_t n = ::read(ttyFd, &c, 1);
        if (n <= 0) {
            ended = true;
            break;
        }
        if (c == '\n' || c == '\r') break;
        line += c;
    }
    tcsetattr(ttyFd, TCSAFLUSH, &saved);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);
    ::close(ttyFd);
    ttyFd = -1;
    // Text typed before the input ended still counts; a bare Enter returns an empty string.
    if (ended && line.empty()) return std::nullopt;
    return line;
}

}  // namespace mkupdate
