// Running prismel-check beside kestrel (see colorset_audit.h).
#include "kestrel/colorset_audit.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

extern char** environ;

namespace kestrel {
namespace {

std::string checkerPath() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string exe(self, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1) + "prismel-check";
}

}  // namespace

ColorSetAudit::ColorSetAudit(const std::string& colorSetPath) : colorSetPath_(colorSetPath) {
    const std::string checker = checkerPath();
    if (checker.empty() || ::access(checker.c_str(), X_OK) != 0) return;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv{const_cast<char*>(checker.c_str()), const_cast<char*>(colorSetPath_.c_str()),
                            nullptr};
    if (posix_spawn(&child_, checker.c_str(), &actions, nullptr, argv.data(), environ) != 0) child_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (child_ < 0) {
        ::close(pipe[0]);
        return;
    }
    output_ = pipe[0];
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
}

ColorSetAudit::~ColorSetAudit() {
    if (output_ >= 0) ::close(output_);
    if (child_ > 0) {
        // Not waited for in vain: a closed pipe ends the child soon, and it must not stay a zombie.
        ::waitpid(child_, nullptr, 0);
    }
}

std::optional<std::string> ColorSetAudit::report(bool wait) {
    if (child_ <= 0) return std::nullopt;
    char chunk[4096];
    for (;;) {
        if (wait) {
            int flags = ::fcntl(output_, F_GETFL);
            ::fcntl(output_, F_SETFL, flags & ~O_NONBLOCK);
        }
        ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n > 0) {
            text_.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;  // nothing more ready yet
        break;                           // the end of its output
    }
    int status = 0;
    if (::waitpid(child_, &status, 0) != child_) status = 0;
    child_ = -1;
    // Exit 1: the load log holds messages, one a line on standard output.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) return std::nullopt;
    long problems = std::count(text_.begin(), text_.end(), '\n');
    if (!text_.empty() && text_.back() != '\n') ++problems;
    if (problems == 0) return std::nullopt;
    return "colour set has " + std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
           "; run prismel-check " + colorSetPath_;
}

}  // namespace kestrel
