// Marks, locks and signal cleanup of temporary files.
#include "applier/platform/posix_temporaries.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "applier/platform/os_layer.h"

namespace applier {
namespace {

// The mark: an attribute in the user namespace, which file systems without it simply refuse
// (their leftovers are then never taken for the run's own).
constexpr char kMark[] = "user.applier.temporary";

struct HeldName {
    volatile sig_atomic_t inUse;
    int directory;
    char name[256];
};
HeldName held[2];

const int kRunSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnRunSignal(int signal) {
    int saved = errno;
    for (HeldName &h : held)
        if (h.inUse) unlinkat(h.directory, h.name, 0);
    // Then the signal does what it would have done: the process ends with it.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    errno = saved;
}

int SameEntryHeld(const HeldName &h, int directory, const char *name) {
    struct stat a, b;
    return h.inUse && std::strcmp(h.name, name) == 0 && fstat(h.directory, &a) == 0 &&
           fstat(directory, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// SIGPIPE ignored: a console that went away never stops an update.
void CatchRunSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    struct sigaction action {};
    action.sa_handler = OnRunSignal;
    sigemptyset(&action.sa_mask);
    // The other ending signals wait while one is handled, so that the cleanup runs once.
    for (int s : kRunSignals) sigaddset(&action.sa_mask, s);
    for (int s : kRunSignals) sigaction(s, &action, nullptr);
}

int HoldTemporaryEntry(int directory, const char *name, int file) {
    size_t n = std::strlen(name);
    if (n >= sizeof held[0].name) return 0;
    for (HeldName &h : held) {
        if (h.inUse) continue;
        h.directory = fcntl(directory, F_DUPFD_CLOEXEC, 0);
        if (h.directory < 0) return 0;
        std::memcpy(h.name, name, n + 1);
        h.inUse = 1;
        if (file >= 0) {
            // Both are best effort: without them a leftover is only never removed by a rerun.
            fsetxattr(file, kMark, "1", 1, 0);
            flock(file, LOCK_EX | LOCK_NB);
        }
        return 1;
    }
    return 0;
}

void ReleaseTemporaryEntry(int directory, const char *name) {
    for (HeldName &h : held) {
        if (!SameEntryHeld(h, directory, name)) continue;
        h.inUse = 0;
        ::close(h.directory);
        h.directory = -1;
    }
}

int UnmarkTemporaryFile(int file) {
    if (fremovexattr(file, kMark) == 0) return 1;
    return errno == ENODATA || errno == ENOTSUP;
}

int RemoveStaleTemporaryEntry(int directory, const char *name) {
    // Nothing but a regular file is opened: a FIFO or a device at that name stays unopened.
    struct stat before, now;
    if (fstatat(directory, name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode))
        return 0;
    int fd = openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    char value[4];
    int stale = fstat(fd, &now) == 0 && now.st_dev == before.st_dev &&
                now.st_ino == before.st_ino && fgetxattr(fd, kMark, value, sizeof value) > 0 &&
                flock(fd, LOCK_EX | LOCK_NB) == 0;
    int removed = stale && unlinkat(directory, name, 0) == 0;
    ::close(fd);
    return removed;
}

}  // namespace applier
