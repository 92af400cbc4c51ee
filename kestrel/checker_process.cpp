// Starting prismel-check beside kestrel (see checker_process.h).
#include "kestrel/checker_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

// Finds the checker in the running executable's folder, spawns it with its standard output on a
// pipe, and gathers what it writes. startChecker leaves the caller to close the pipe's read end
// and wait for the pid; runChecker does both itself.
extern char** environ;

namespace kestrel {

std::string checkerPath() {
    char self[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string exe(self, static_cast<size_t>(n));
    // Keeps the slash: /opt/bin/kestrel gives /opt/bin/prismel-check.
    return exe.substr(0, exe.rfind('/') + 1) + "prismel-check";
}

std::optional<CheckerChild> startChecker(const std::vector<std::string>& arguments, bool quiet,
                                         std::string& error) {
    const std::string checker = checkerPath();
    if (checker.empty() || ::access(checker.c_str(), X_OK) != 0) {
        error = "prismel-check is not beside kestrel (" + checker + ")";
        return std::nullopt;
    }
    std::vector<std::string> words{checker};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must stay unchanged until the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipe[2];
    // Close-on-exec keeps both ends out of the new program; the copy dup2 puts on standard output
    // lacks the flag and survives.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error = "cannot run " + checker + ": " + std::strerror(errno);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    CheckerChild child;
    const int spawned =
        posix_spawn(&child.pid, checker.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        // posix_spawn returns its error number, so errno is not consulted.
        error = "cannot run " + checker + ": " + std::strerror(spawned);
        return std::nullopt;
    }
    child.output = pipe[0];
    return child;
}

std::optional<CheckerRun> runChecker(const std::vector<std::string>& arguments, bool quiet,
                                     std::string& error) {
    auto child = startChecker(arguments, quiet, error);
    if (!child) return std::nullopt;
    CheckerRun run;
    char buffer[4096];
    // Read before waiting, since a child blocked on a full pipe would never exit. The 0 that ends
    // the loop comes once no write end is open, hence startChecker closes its own.
    for (ssize_t n; (n = ::read(child->output, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        run.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(child->output);
    int status = 0;
    while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal leaves exitStatus at -1.
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}

std::vector<std::string> outputLines(const std::string& output) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        // A last line without a line end still counts; "a\n\nb" gives "a", "" and "b", and a final
        // line end adds no empty line.
        if (end == std::string::npos) end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace kestrel
