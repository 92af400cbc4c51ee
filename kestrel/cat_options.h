// kestrel cat's options: the table that drives both the reader and --help, and what the options
// settle on once the config file, the environment and the terminal have had their say.
#ifndef KESTREL_CAT_OPTIONS_H
#define KESTREL_CAT_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "kestrel/line_ranges.h"
#include "kestrel/renderer.h"
#include "kestrel/syntax_map.h"
#include "tools/options/option_table.h"

namespace kestrel {

// The longest line the plug-in can take columns of; wider windows gain nothing.
inline constexpr long kMaxColumns = 32767;
// The plug-in holds a window at most this tall. A page this tall makes a refresh re-read only
// the type's backparse lines of the page before (the restart rule: the previous top, but at
// most backparse lines above the window), not the whole of it.
inline constexpr long kTallestPage = 4096;

// --threads takes at most this many (a run uses no more than it can load plug-in instances for).
inline constexpr long kMostThreads = 1024;
// --chunk-lines: a chunk of a large file is at most this many lines.
inline constexpr long kMaxChunkLines = 1L << 30;

enum class Paging { Auto, Always, Never };

struct CatOptions {
    OutputFormat format = OutputFormat::Plain;
    RenderOptions render;
    std::string pluginPath;
    long height = kTallestPage;
    long cursorLine = -1;
    long cursorColumn = 0;
    std::string name;
    bool nameGiven = false;
    std::string language;
    std::vector<SyntaxMapping> syntaxMap;
    LineSelection ranges;
    LineSelection highlights;
    Paging paging = Paging::Auto;
    int threads = 0;      // 0: the cores the process may use
    long chunkLines = 0;  // a large file's chunks: 0 by size, else this many lines (for tests)
    std::vector<std::string> files;
};

tool_options::OptionTable catOptionTable();

// The whole help text of kestrel cat.
std::string catHelp();

// Reads the config file (unless --no-config) and the command line into options. Returns an
// exit code when the command is done already: --help, --version, --list-*, --css, a bad option.
std::optional<int> readCatOptions(const std::vector<std::string>& args, CatOptions& options);

}  // namespace kestrel

#endif
