// The password line on this machine: read from the controlling terminal with echo turned off and
// turned back on afterwards, also when a signal ends the process while the line is being typed
// (and while it is stopped with Ctrl-Z).
// Without a terminal (a pipe, a script), one line is read from standard input.
#include "applier/platform/posix_keyboard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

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
    struct sigaction plain {}, ours {};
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

// Reads one line byte by byte (so nothing after it is taken from a shared input), keeping at most
// capacity bytes. A final CR before the LF belongs to the line end. Fails only on a read error.
int ReadLine(int fd, char *buffer, uint32_t capacity, uint32_t *length) {
    uint32_t kept = 0;
    int lastWasCr = 0;
    for (;;) {
        char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0;
        if (n == 0 || c == '\n') break;
        lastWasCr = c == '\r';
        if (kept < capacity) buffer[kept] = c;
        ++kept;
    }
    if (kept > capacity) kept = capacity;
    else if (lastWasCr && kept > 0) --kept;
    *length = kept;
    return 1;
}

}  // namespace

int PosixReadKeyboardLine(char *buffer, uint32_t capacity, uint32_t *length) {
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
    int ok = ReadLine(tty, buffer, capacity, length);
    if (echoOff || ttyWithEchoOff >= 0) {
        RestoreEcho();
        ttyWithEchoOff = -1;
        ReleaseEndingSignals();
    }
    ::close(tty);
    return ok;
}

}  // namespace applier
