// Asking git for a file's changed lines (see git_changes.h).
#include "kestrel/git_changes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <vector>

// Builds a file's change marks by running git and reading the hunk headers it prints. gitChanges
// splits the path and sets the command, captureOutput runs it without a shell, and changesFromDiff
// maps new line numbers to changes. A git that cannot start or exits with an error gives empty
// output, which parses to an empty map.
extern char** environ;

namespace kestrel {
namespace {

// The standard output of argv run in folder dir; empty when it does not run or fails.
std::string captureOutput(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char block[1 << 14];
        // Drained before waitpid: a child with more output than the pipe holds would block in its
        // write and never exit.
        for (ssize_t n; (n = ::read(pipeEnds[0], block, sizeof block)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            output.append(block, static_cast<size_t>(n));
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // Without --exit-code, git diff exits 0 whether or not it finds differences, so another status
    // means failure and partial output is dropped.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return {};
    }
    return output;
}

// "c,d" or "c" (d = 1) after the sign of a hunk header.
bool readSpan(std::string_view& text, long& start, long& count) {
    // From "12,3 +12,4 @@" this takes start 12 and count 3 and leaves " +12,4 @@" for the caller.
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, start);
    if (ec != std::errc()) return false;
    count = 1;
    if (p != end && *p == ',') {
        auto [q, ec2] = std::from_chars(p + 1, end, count);
        if (ec2 != std::errc()) return false;
        p = q;
    }
    text = std::string_view(p, static_cast<size_t>(end - p));
    return true;
}

}  // namespace

LineChanges changesFromDiff(std::string_view diff) {
    LineChanges changes;
    for (size_t at = 0; at < diff.size();) {
        size_t end = diff.find('\n', at);
        if (end == std::string_view::npos) end = diff.size();
        std::string_view line = diff.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, 4) != "@@ -") continue;
        line.remove_prefix(4);
        long oldStart = 0, oldCount = 0, newStart = 0, newCount = 0;
        if (!readSpan(line, oldStart, oldCount) || line.substr(0, 2) != " +") continue;
        line.remove_prefix(2);
        if (!readSpan(line, newStart, newCount)) continue;
        if (newCount == 0) {
            // Removed lines: the mark goes on the line that now follows them.
            changes[newStart + 1] = LineChange::RemovedAbove;
            continue;
        }
        const LineChange kind = oldCount == 0 ? LineChange::Added : LineChange::Modified;
        for (long n = newStart; n < newStart + newCount; ++n) changes[n] = kind;
    }
    return changes;
}

LineChanges gitChanges(const std::string& path) {
    const size_t slash = path.rfind('/');
    // The slash stays in dir so that "/x" gives "/" and not an empty folder.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return changesFromDiff(captureOutput(
        {"git", "-C", dir, "diff", "--no-color", "--no-ext-diff", "-U0", "HEAD", "--", name}));
}

}  // namespace kestrel
