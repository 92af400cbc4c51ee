// kestrel lsp: the language server on standard input and output (see language_server.h).
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "kestrel/colorset_check.h"
#include "kestrel/colorset_types.h"
#include "kestrel/commands.h"
#include "kestrel/editor_window.h"
#include "kestrel/lsp/file_type_choice.h"
#include "kestrel/lsp/language_server.h"
#include "kestrel/plugin_module.h"
#include "tools/options/option_table.h"
#include "tools/options/quoted_name.h"

namespace kestrel {
namespace {

// The options, read by the reader every tool shares; the table also makes --help.
constexpr tool_options::OptionSpec kOptions[] = {
    {"plugin", 0, "PATH",
     "the plug-in module (default: $KESTREL_PLUGIN, else the one beside kestrel: "
     "../lib/prismel/prismel.so or ../lib/prismel.so)"},
    tool_options::kHelpOption,
    tool_options::kVersionOption,
};

std::string lspHelp() {
    return "usage: kestrel lsp [--plugin PATH]\n"
           "\n"
           "A language server (LSP 3.17) on standard input and output: semantic tokens (full,\n"
           "full/delta, range) with the plug-in's colours, and the bracket pair at the cursor as\n"
           "document highlights. An editor starts it; it is not meant to be typed at.\n"
           "\n" +
           tool_options::optionHelp(kOptions) +
           "\n"
           "exit codes: 0 after shutdown and exit, 1 when the input ended or exit came without\n"
           "shutdown, 2 bad command line, 3 the plug-in could not be loaded\n";
}

// Returns the exit code as well as reporting, so a caller can leave runLsp with one return
// statement.
int usageError(const std::string& message) {
    reportError("lsp: " + message + " (try 'kestrel lsp --help')");
    return kExitUsage;
}

}  // namespace

// Whatever can fail is settled before the server exists: a bad command line ends with kExitUsage,
// a plug-in that does not load with kExitPluginError, and only then does run() decide the exit
// code.
int runLsp(const std::vector<std::string>& args) {
    std::string error;
    auto parsed = tool_options::readCommandLine(kOptions, args, error);
    if (!parsed) return usageError(error);
    std::string pluginPath = defaultPluginPath();
    // Options are taken in the order given, and help or version returns at once, before any
    // plug-in is loaded. The table holds just one other option, so what is left must be --plugin;
    // its value replaces the default path.
    for (const tool_options::GivenOption& option : parsed->options) {
        if (auto answered = answerHelpOrVersion(option.spec->name, lspHelp)) return *answered;
        pluginPath = option.value;
    }
    // Checked after the loop, so --help is still answered when a stray operand stands beside it.
    if (!parsed->operands.empty()) return usageError("it takes no file: editors send them");
    auto plugin = PluginModule::load(pluginPath, &EditorWindow::control, error);
    if (!plugin) {
        reportError(error);
        return kExitPluginError;
    }
    // Derived from the module that was loaded, so this has to follow the load.
    const std::string colorSet = colorSetPathFor(plugin->modulePath());
    // A colour set that fails is only a warning: the server still starts and answers its client.
    if (auto problem = colorSetProblem(colorSet))
        reportWarning("the colour set " + tool_options::quoteName(colorSet) + " did not load (" +
                      *problem + "); documents get no tokens");
    // A client that goes away must not end the server by a signal in the middle of a write.
    ::signal(SIGPIPE, SIG_IGN);
    // The server borrows both types and *plugin. Locals are destroyed in reverse order, so
    // declaring them before the server keeps them alive until it is gone.
    lsp::FileTypeChoice types(readFileTypes(colorSet));
    lsp::LanguageServer server(STDIN_FILENO, STDOUT_FILENO, *plugin, types);
    return server.run();
}

}  // namespace kestrel
