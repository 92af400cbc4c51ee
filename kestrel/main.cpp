// kestrel: shows files in colour through the PRISMEL plug-in, as its host editor would.
// Dispatches to the commands "cat", "view" and "lsp".
#include <cstdio>
#include <string>
#include <vector>

#include "kestrel/commands.h"
#include "project_version.h"
#include "tools/options/quoted_name.h"

namespace {

const char* const kUsage =
    "usage: kestrel COMMAND [OPTIONS] ...\n"
    "\n"
    "Shows files in colour through the PRISMEL syntax-highlighting plug-in.\n"
    "\n"
    "commands:\n"
    "  cat FILE...   write the files in colour to standard output\n"
    "  view FILE...  page through files (or a pipe) in a full-screen viewer, as less\n"
    "  type FILE...  print the type the plug-in chooses for each file\n"
    "  lsp           a language server for editors, on standard input and output\n"
    "\n"
    "  kestrel COMMAND --help   options of a command\n"
    "  kestrel --version        version\n"
    "\n"
    "exit codes: 0 done, 2 bad command line or a file could not be read or shown,\n"
    "3 the plug-in could not be loaded\n";

}  // namespace

namespace kestrel {

void reportError(const std::string& message) {
    // Names are quoted where a message is made; what a library adds (the loader's own text
    // names the module as it is) has its control bytes escaped here.
    std::fprintf(stderr, "kestrel: %s\n", tool_options::visibleControls(message).c_str());
}

void reportWarning(const std::string& message) {
    std::fprintf(stderr, "kestrel: warning: %s\n", tool_options::visibleControls(message).c_str());
}

}  // namespace kestrel

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return kestrel::kExitUsage;
    }
    const std::string command = words.front();
    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kestrel::kExitOk;
    }
    if (command == "--version" || command == "-V") {
        std::printf("kestrel %s\n", PROJECT_VERSION_TEXT);
        return kestrel::kExitOk;
    }
    if (command == "cat") return kestrel::runCat(rest);
    if (command == "view") return kestrel::runView(rest);
    if (command == "type") return kestrel::runType(rest);
    if (command == "lsp") return kestrel::runLsp(rest);
    kestrel::reportError("unknown command " + tool_options::quoteName(command) +
                         " (try 'kestrel --help')");
    return kestrel::kExitUsage;
}
