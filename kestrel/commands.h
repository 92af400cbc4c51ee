// The kestrel commands and the exit codes they share.
#ifndef KESTREL_COMMANDS_H
#define KESTREL_COMMANDS_H

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project_version.h"
#include "tools/options/exit_status.h"

namespace kestrel {

// The statuses every tool shares, and one of kestrel's own.
enum ExitCode {
    kExitOk = tool_options::kExitSuccess,
    kExitFileError = tool_options::kExitTrouble,  // a file could not be read or shown, or output
                                                  // failed
    kExitUsage = tool_options::kExitTrouble,      // bad command line
    kExitPluginError = 3,                         // the plug-in could not be loaded
};

// --help (the command's own text) and --version, as every command answers them: the status to
// end with once answered, nullopt for any other option.
inline std::optional<int> answerHelpOrVersion(std::string_view option, std::string (*help)()) {
    if (option == "help") {
        std::fputs(help().c_str(), stdout);
    } else if (option == "version") {
        std::printf("kestrel %s\n", PROJECT_VERSION_TEXT);
    } else {
        return std::nullopt;
    }
    return kExitOk;
}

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
