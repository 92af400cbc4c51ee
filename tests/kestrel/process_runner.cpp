// Child processes and scratch folders for the kestrel tests (see process_runner.h).
#include "process_runner.h"

#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kestrel_test {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input) {
    ScratchDir io;
    writeFile(io / "in", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (io / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    ProcessResult result;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.err = "cannot start " + argv[0];
        return result;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = readFile(io / "out");
    result.err = readFile(io / "err");
    return result;
}

// kestrel keeps the count of the colour set's problems in the user's cache folder; the tests'
// runs keep theirs in the build tree instead. The terminal's settings of the user who runs the
// tests do not reach kestrel (a plain xterm: sixteen colours), nor do their config file and
// descriptions; the cases that need one set it themselves.
[[maybe_unused]] const bool kKestrelEnvironment =
    ::setenv("XDG_CACHE_HOME", PROJECT_BINARY_DIR "/tests/kestrel-cache", 1) == 0 &&
    ::setenv("XDG_CONFIG_HOME", PROJECT_BINARY_DIR "/tests/kestrel-config", 1) == 0 &&
    ::setenv("TERM", "xterm", 1) == 0 && ::unsetenv("COLORTERM") == 0 && ::unsetenv("NO_COLOR") == 0 &&
    ::unsetenv("KESTREL_THEME") == 0 && ::unsetenv("KESTREL_CONFIG") == 0;

ProcessResult runKestrel(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv{PROJECT_BINARY_DIR "/bin/kestrel"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, input);
}

}  // namespace kestrel_test
