// The password line on this machine: read from the controlling terminal with echo turned off and
// turned back on afterwards, also when a signal ends the process while the line is being typed
// (and while it is stopped with Ctrl-Z).
// Without a terminal (a pipe, a script), one line is read from standard input, and no prompt is
// shown. Reading stops at the line's end or after its longest length, so an input without line
// ends (/dev/zero) cannot keep the run reading.
#include "applier/platform/posix_keyboard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace applier {
namespace {

// The terminal whose echo is off, and its settings before; the signal handler restores them.
volatile sig_atomic_t ttyWithEchoOff = -1;
struct termios savedSettings;
struct termios quietSettings;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
struct sigaction savedActions[sizeof kEndingSignals / sizeof kEndingSignals[0]];

void RestoreEcho() {
    int fd = ttyWithEchoOff;
    if (fd >= 0) tcsetattr(fd, TCSANOW, &savedSettings);
}

void OnEndingSignal(int signal) {
    int fd = ttyWithEchoOff;
    RestoreEcho();
    if (signal != SIGTSTP) ttyWithEchoOff = -1;
    // Let the signal do what it would have done without us.
    struct sigaction plain {
    }, ours{};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    // Only a stop comes back here, once the process is continued: echo off again for the rest of
    // the line.
    sigaction(signal, &ours, nullptr);
    if (fd >= 0) tcsetattr(fd, TCSANOW, &quietSettings);
}

void CatchEndingSignals() {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (unsigned i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
        sigaction(kEndingSignals[i], &action, &savedActions[i]);
}

void ReleaseEndingSignals() {
    for (unsigned i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
        sigaction(kEndingSignals[i], &savedActions[i], nullptr);
}

// Reads one line byte by byte (so nothing after it is taken from a shared input), at most capacity
// bytes of it. A final CR before the LF belongs to the line end. Fails only on a read error.
int ReadLine(int fd, char *buffer, uint32_t capacity, uint32_t *length) {
    uint32_t kept = 0;
    int lastWasCr = 0, ended = 0;
    while (kept < capacity) {
        char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0;
        if (n == 0 || c == '\n') {
            ended = 1;
            break;
        }
        lastWasCr = c == '\r';
        buffer[kept++] = c;
    }
    if (ended && lastWasCr) --kept;
    *length = kept;
    return 1;
}

void WriteText(int fd, const char *text) {
    size_t left = text ? std::strlen(text) : 0;
    while (left > 0) {
        ssize_t n = ::write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

int PosixReadKeyboardLine(const char *prompt, char *buffer, uint32_t capacity, uint32_t *length) {
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return ReadLine(STDIN_FILENO, buffer, capacity, length);

    int echoOff = 0;
    if (tcgetattr(tty, &savedSettings) == 0) {
        quietSettings = savedSettings;
        quietSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        quietSettings.c_lflag |= ICANON;
        CatchEndingSignals();
        ttyWithEchoOff = tty;
        echoOff = tcsetattr(tty, TCSAFLUSH, &quietSettings) == 0;
    }
    WriteText(tty, prompt);
    int ok = ReadLine(tty, buffer, capacity, length);
    // What was typed beyond the longest line is dropped, not left for the shell.
    tcflush(tty, TCIFLUSH);
    if (echoOff || ttyWithEchoOff >= 0) {
        RestoreEcho();
        ttyWithEchoOff = -1;
        ReleaseEndingSignals();
    }
    ::close(tty);
    return ok;
}

}  // namespace applier
