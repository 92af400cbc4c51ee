// The kestrel commands and the exit codes they share.
#ifndef KESTREL_COMMANDS_H
#define KESTREL_COMMANDS_H

#include <string>
#include <vector>

namespace kestrel {

enum ExitCode {
    kExitOk = 0,
    kExitFileError = 1,    // a file could not be read or shown, or output failed
    kExitUsage = 2,        // bad command line
    kExitPluginError = 3,  // the plug-in could not be loaded
};

// args: the words after the command name.
int runCat(const std::vector<std::string>& args);
int runView(const std::vector<std::string>& args);
int runType(const std::vector<std::string>& args);
int runLsp(const std::vector<std::string>& args);

// Writes "kestrel: message" on standard error.
void reportError(const std::string& message);
void reportWarning(const std::string& message);

}  // namespace kestrel

#endif
