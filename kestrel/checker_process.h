// prismel-check run by kestrel in a child process: it links the colour-set loader, which kestrel
// does not, so kestrel asks it what only the loader knows (the load log's count, the types, the
// type a file gets). It is installed beside kestrel.
#ifndef KESTREL_CHECKER_PROCESS_H
#define KESTREL_CHECKER_PROCESS_H

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// prismel-check in kestrel's own folder (empty when kestrel's place is unknown).
std::string checkerPath();

struct CheckerChild {
    pid_t pid = -1;
    int output = -1;  // the read end of its standard output (close-on-exec)
};

// Starts prismel-check with the arguments, standard input from /dev/null, standard error
// discarded when quiet. nullopt, with error set, when it is missing or cannot be started.
std::optional<CheckerChild> startChecker(const std::vector<std::string>& arguments, bool quiet,
                                         std::string& error);

struct CheckerRun {
    std::string output;
    int exitStatus = -1;  // -1 when it did not exit by itself
};

// Runs prismel-check to its end and collects its standard output.
std::optional<CheckerRun> runChecker(const std::vector<std::string>& arguments, bool quiet,
                                     std::string& error);

// The output's lines without their line ends.
std::vector<std::string> outputLines(const std::string& output);

}  // namespace kestrel

#endif
