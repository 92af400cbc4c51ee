// Runs kestrel (or any program) as a child process for the tests: standard input from a given
// text, standard output and error captured, the exit status returned. Also a scratch folder
// that a test fills with a plug-in and its colour set, removed at the end of the test.
#ifndef KESTREL_TESTS_PROCESS_RUNNER_H
#define KESTREL_TESTS_PROCESS_RUNNER_H

#include <filesystem>
#include <string>
#include <vector>

namespace kestrel_test {

struct ProcessResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = "");

// kestrel from this build with the given arguments.
ProcessResult runKestrel(const std::vector<std::string>& args, const std::string& input = "");

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace kestrel_test

#endif
