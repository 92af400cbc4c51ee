// kestrel cat: shows files as an editor would show them while paging through them from top to
// bottom. For each file it opens an editor, moves the window down one page at a time with one
// refresh event per page, writes the page's lines with the colours the plug-in painted, and
// closes the editor again. The input is read as it is shown (see line_stream.h).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/cat_options.h"
#include "kestrel/cat_paging.h"
#include "kestrel/chunked_cat.h"
#include "kestrel/colorset_audit.h"
#include "kestrel/colorset_check.h"
#include "kestrel/colorset_types.h"
#include "kestrel/commands.h"
#include "kestrel/diff_painter.h"
#include "kestrel/editor_window.h"
#include "kestrel/git_changes.h"
#include "kestrel/glyphs.h"
#include "kestrel/line_stream.h"
#include "kestrel/ordered_output.h"
#include "kestrel/plugin_module.h"
#include "kestrel/plugin_workers.h"
#include "kestrel/renderer.h"
#include "kestrel/styled_line.h"
#include "kestrel/user_colorset.h"
#include "tools/options/available_cores.h"
#include "tools/options/quoted_name.h"

namespace kestrel {
namespace {

using tool_options::quoteName;

// The file name told to the plug-in: --name, a name the type of -l (or of a --map-syntax that
// fits the path) fits, or the path. Standard input is "-", a name only the colour set's
// catch-all type fits, so its first line decides.
// The error names the missing type.
std::optional<std::string> pluginFileName(const CatOptions& options, const std::string& path,
                                          const std::string& colorSet, std::string& error) {
    if (options.nameGiven) return options.name;
    std::string language = options.language;
    if (language.empty() && path != "-")
        language = mappedType(options.syntaxMap, path).value_or("");
    if (language.empty()) return path;
    std::vector<FileTypeInfo> types = readFileTypes(colorSet);
    std::string known;
    for (const FileTypeInfo& type : types) {
        if (type.name == language) return sampleFileName(type.pattern);
        known += (known.empty() ? "" : ", ") + type.name;
    }
    error = "cat: the colour set has no type " + quoteName(language) +
            (known.empty() ? std::string() : " (it has " + known + ")");
    return std::nullopt;
}

// How a path is named in messages.
std::string shownPath(const std::string& path) {
    return path == "-" ? std::string("standard input") : quoteName(path);
}

// Opens a file for reading ("-": standard input); -1 with error set on failure.
int openInput(const std::string& path, std::string& error) {
    const std::string shown = shownPath(path);
    int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        if (fd > STDIN_FILENO) ::close(fd);
        return -1;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "cannot show " + shown + ": it is a directory";
        if (fd > STDIN_FILENO) ::close(fd);
        return -1;
    }
    return fd;
}

// What is shown of one input: the lines chosen, those set apart, the change marks.
struct LineMarks {
    const LineSelection& ranges;
    const LineSelection& highlights;
    LineChanges changes;
};

// Writes held line n, and the rest of it when only its head is held; a line outside the ranges
// is passed over (its rest read and dropped).
bool writeLine(LineStream& stream, LineSource& shown, long n, Renderer& renderer, OutputSink& out,
               std::span<const Cell> cells, const LineMarks& marks) {
    const long number = n + 1;
    if (!marks.ranges.contains(number, true)) {
        std::string ending;
        return !stream.isCut(n) || stream.readRest([](std::string_view) {}, ending);
    }
    LineInfo info{number, marks.highlights.contains(number, false), LineChange::None};
    if (auto change = marks.changes.find(number); change != marks.changes.end())
        info.change = change->second;
    renderer.beginLine(out, info);
    renderer.text(out, *shown.line(n), cells);
    std::string ending(stream.ending(n));
    if (stream.isCut(n) &&
        !stream.readRest([&](std::string_view piece) { renderer.text(out, piece, {}); }, ending)) {
        return false;
    }
    renderer.endLine(out, ending);
    return true;
}

// The editors of a diff's files are numbered apart from the pages' editors.
constexpr int kFirstDiffEditor = 1 << 20;

}  // namespace

EditorWindow::View pageView(LineSource& lines, long top, long end, long height, long shownWidth) {
    size_t longest = 0;
    for (long n = top; n < end; ++n) longest = std::max(longest, lines.line(n)->size());
    EditorWindow::View view;
    view.topLine = top;
    view.height = height;
    view.width = std::max(shownWidth, static_cast<long>(std::min<size_t>(longest, kMaxColumns)));
    view.shownWidth = shownWidth;
    return view;
}

// The check parses 400 lines once.
bool paintsTallWindows(LineSource& stream, PluginModule& plugin, int& editorId,
                       const std::string& fileName, EditorWindow::View view) {
    EditorWindow tall(editorId++, fileName, stream);
    EditorWindow shortWindow(editorId++, fileName, stream);
    view.topLine = 0;
    view.height = 2 * kShortWindow;
    tall.setView(view);
    tall.refresh(plugin);
    view.topLine = kShortWindow;
    view.height = kShortWindow;
    shortWindow.setView(view);
    shortWindow.refresh(plugin);
    bool same = true;
    for (long n = kShortWindow; n < 2 * kShortWindow && stream.line(n); ++n) {
        auto a = tall.colors().cells(n);
        auto b = shortWindow.colors().cells(n);
        same = same && std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    tall.close(plugin);
    shortWindow.close(plugin);
    return same;
}

namespace {

// The page height of a run: tall unless the plug-in turned out to paint only 100 rows.
struct PageHeight {
    long rows;
    bool checked = false;
};

// Pages through one input in editors numbered from editorId on; false on a read error.
// painted: any refresh was answered with a repaint.
bool showStream(LineStream& stream, const std::string& fileName, int& editorId,
                PluginModule& plugin, Renderer& renderer, OutputSink& out,
                const CatOptions& options, const LineMarks& marks, PageHeight& pages,
                bool& painted) {
    long& height = pages.rows;
    // A diff that git coloured itself (--color=always) is painted from its text without git's
    // colour codes, as one without them is; any other text is shown as it came.
    if (!stream.readPage(0, static_cast<size_t>(height), kPageBytes)) return false;
    StyledLines decoded(stream);
    LineSource& source =
        !DiffLayout::looksLikeDiff(stream, fileName) && DiffLayout::looksLikeDiff(decoded, fileName)
            ? static_cast<LineSource&>(decoded)
            : stream;
    EditorWindow window(editorId++, fileName, source);
    std::unique_ptr<DiffPainter> diff;  // a diff is painted in the languages of its files
    long top = 0;
    for (;;) {
        // Decoded lines are kept for one page and the restart above it: the plug-in borrows
        // them for a refresh only.
        decoded.forget();
        if (!stream.readPage(top, static_cast<size_t>(height), kPageBytes)) return false;
        const long end = std::min(stream.endLine(), top + height);
        if (end == top) break;
        EditorWindow::View view = pageView(source, top, end, height, options.render.width);
        view.cursorLine = options.cursorLine;
        view.cursorColumn = options.cursorColumn;
        if (!pages.checked && top == 0 && height > kShortWindow && end > kShortWindow) {
            pages.checked = true;
            if (!paintsTallWindows(source, plugin, editorId, fileName, view)) {
                height = kShortWindow;
                continue;
            }
        }
        window.setView(view);
        if (window.refresh(plugin) != 0) painted = true;
        if (top == 0 && DiffLayout::looksLikeDiff(source, fileName))
            diff = std::make_unique<DiffPainter>(source, plugin, kFirstDiffEditor);
        if (diff) diff->paint(top, end - top, view.width);
        for (long n = top; n < end; ++n) {
            std::span<const Cell> cells = window.colors().cells(n);
            if (diff) cells = diff->cells(n, cells);
            // Without a background painted, nothing past the text shows.
            if (!window.colors().mayShowBackground(n))
                cells = cells.first(std::min(cells.size(), source.line(n)->size()));
            if (!writeLine(stream, source, n, renderer, out, cells, marks)) return false;
        }
        if (stream.finished() && end == stream.endLine()) break;
        // Past the last range nothing more is shown.
        if (marks.ranges.endsBefore(end + 1)) break;
        // The next refresh restarts at most at this page's top: keep it, forget the one before.
        stream.dropBefore(top);
        top = end;
        // A pipe that has nothing more ready yet: what was read is shown now.
        out.flush();
    }
    window.close(plugin);
    return true;
}

// Whether a terminal's output goes through kestrel view instead: --paging=always, or auto with
// more lines than the terminal has rows. Only one file is paged (the viewer shows one), never
// into a pipe, and not with ranges (the viewer shows whole files); auto leaves standard input
// alone, since counting its lines would take them from the viewer.
bool wantsPager(const CatOptions& options) {
    if (options.paging == Paging::Never || options.files.size() != 1 || !options.ranges.empty() ||
        !::isatty(STDOUT_FILENO) || !::isatty(STDIN_FILENO) ||
        (options.format != OutputFormat::Ansi && options.format != OutputFormat::Plain)) {
        return false;
    }
    if (options.paging == Paging::Always) return true;
    struct winsize size {};
    if (options.files[0] == "-" || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
        size.ws_row == 0) {
        return false;
    }
    const int fd = ::open(options.files[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    long lines = options.render.decorations.header ? 1 : 0;
    char block[1 << 16];
    for (ssize_t n; lines <= size.ws_row && (n = ::read(fd, block, sizeof block)) > 0;)
        lines += std::count(block, block + n, '\n');
    ::close(fd);
    return lines > size.ws_row;
}

// Replaces this process with kestrel view on the one file; returns only when that fails.
void runPager(const CatOptions& options, const std::string& fileName) {
    std::vector<std::string> words{"kestrel",          "view",   "--plugin",
                                   options.pluginPath, "--name", fileName};
    if (options.render.tab > 0)
        words.insert(words.end(), {"--tab", std::to_string(options.render.tab)});
    if (options.render.decorations.numbers) words.push_back("-N");
    words.insert(words.end(), {"--", options.files[0]});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    reportWarning(std::string("cannot start kestrel view: ") + std::strerror(errno));
}

// What became of one file: not shown at all (openError), a read that failed part way
// (readFailed, readErrno or readWhy), and whether any refresh was answered with a repaint.
struct FileOutcome {
    std::string openError;
    bool readFailed = false;
    int readErrno = 0;
    std::string readWhy;
    bool painted = false;
};

// Shows one file's lines: opens it, calls begin() once it is open (the caller's beginFile), and
// pages through it in editors numbered from editorId on.
FileOutcome showFile(const std::string& path, const std::string& fileName, PluginModule& plugin,
                     Renderer& renderer, OutputSink& out, const CatOptions& options, int& editorId,
                     PageHeight& pages, const std::function<void()>& begin) {
    FileOutcome outcome;
    int fd = openInput(path, outcome.openError);
    if (fd < 0) return outcome;
    LineStream stream(fd);
    LineMarks marks{options.ranges, options.highlights, {}};
    if (options.render.decorations.changes && path != "-") marks.changes = gitChanges(path);
    begin();
    outcome.readFailed = !showStream(stream, fileName, editorId, plugin, renderer, out, options,
                                     marks, pages, outcome.painted);
    outcome.readErrno = stream.errorNumber();
    if (fd != STDIN_FILENO) ::close(fd);
    return outcome;
}

// The writing side of a run: the output, its renderer, and what is reported after each file.
struct CatRun {
    const CatOptions& options;
    const std::string& colorSet;
    Renderer& renderer;
    OutputSink& out;
    int status = kExitOk;
    bool colorSetChecked = false;

    std::string shownName(const std::string& path) const {
        return path == "-" ? std::string("standard input") : tool_options::harmlessName(path);
    }
    void beginFile(const std::string& path) {
        renderer.beginFile(out, shownName(path), options.files.size() > 1);
    }
    // After a file's lines: its end, its errors, and once, why nothing was painted.
    void endFile(const std::string& path, const FileOutcome& outcome) {
        if (!outcome.openError.empty()) {
            out.flush();
            reportError(outcome.openError);
            status = kExitFileError;
            return;
        }
        renderer.endFile(out);
        if (outcome.readFailed) {
            out.flush();
            reportError(
                "cannot read " + shownPath(path) + ": " +
                (outcome.readWhy.empty() ? std::strerror(outcome.readErrno) : outcome.readWhy));
            status = kExitFileError;
        }
        if (!outcome.painted && !colorSetChecked) {
            colorSetChecked = true;
            if (auto problem = colorSetProblem(colorSet)) {
                out.flush();
                reportWarning("the colour set " + quoteName(colorSet) + " did not load (" +
                              *problem + "); files are shown uncoloured");
            }
        }
    }
};

// The files one after the other on this thread; the file names told to the plug-in are known.
void showFilesInTurn(CatRun& run, PluginModule& plugin, const std::vector<std::string>& names) {
    int editorId = 1;
    PageHeight pages{run.options.height};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& path = run.options.files[i];
        const FileOutcome outcome =
            showFile(path, names[i], plugin, run.renderer, run.out, run.options, editorId, pages,
                     [&] { run.beginFile(path); });
        run.endFile(path, outcome);
    }
}

// Whether two of the files are one stream (standard input twice, a pipe named twice, "-" and
// /dev/stdin): read at once, they would share its lines instead of the first taking them all.
// "-" twice shares one descriptor and its offset even when standard input is a regular file.
bool readsOneStreamTwice(const std::vector<std::string>& files) {
    if (std::count(files.begin(), files.end(), "-") > 1) return true;
    std::vector<std::pair<dev_t, ino_t>> streams;
    for (const std::string& path : files) {
        struct stat info {};
        const int done = path == "-" ? ::fstat(STDIN_FILENO, &info) : ::stat(path.c_str(), &info);
        if (done != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) continue;
        const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
        if (std::find(streams.begin(), streams.end(), id) != streams.end()) return true;
        streams.push_back(id);
    }
    return false;
}

// A held file's output waits for its turn once it has this much.
constexpr size_t kHeldFileBytes = 4u << 20;

// Several files painted at once, one per worker, written in their order.
void showFilesAtOnce(CatRun& run, PluginWorkers& workers, const std::vector<std::string>& names) {
    const size_t count = names.size();
    OrderedOutput ordered(count, static_cast<size_t>(workers.count()) + 1, kHeldFileBytes);
    std::vector<FileOutcome> outcomes(count);
    auto work = [&](int, PluginModule& plugin) {
        auto renderer = makeRenderer(run.options.format, run.options.render);
        int editorId = 1;
        PageHeight pages{run.options.height};
        size_t job = 0;
        while (ordered.takeJob(job)) {
            OutputSink sink([&](std::string_view block) { ordered.append(job, block); });
            outcomes[job] = showFile(run.options.files[job], names[job], plugin, *renderer, sink,
                                     run.options, editorId, pages, [] {});
            sink.flush();
            ordered.finish(job);
        }
    };
    auto writer = [&] {
        for (size_t job = 0; job < count; ++job) {
            const std::string& path = run.options.files[job];
            bool begun = false;
            ordered.drain(job, [&](std::string_view block) {
                if (!begun) run.beginFile(path);
                begun = true;
                run.out.append(block);
                // A pipe's lines go out as they come, as on one thread.
                run.out.flush();
            });
            const FileOutcome& outcome = outcomes[job];
            if (!begun && outcome.openError.empty()) run.beginFile(path);
            run.endFile(path, outcome);
        }
    };
    workers.run(work, writer);
}

}  // namespace

int runCat(const std::vector<std::string>& args) {
    CatOptions options;
    if (auto done = readCatOptions(args, options)) return *done;

    std::string error;
    const std::string colorSetFolder = userColorSetFolder(options.pluginPath, error);
    if (!error.empty()) reportWarning(error + "; your descriptions are left out");
    auto plugin =
        PluginModule::load(options.pluginPath, &EditorWindow::control, error, colorSetFolder);
    if (!plugin) {
        reportError(error);
        return kExitPluginError;
    }
    const std::string colorSet = colorSetPathFor(plugin->modulePath());
    if (wantsPager(options)) {
        auto fileName = pluginFileName(options, options.files[0], colorSet, error);
        if (!fileName) {
            reportError(error);
            return kExitUsage;
        }
        plugin.reset();
        runPager(options, *fileName);
    }
    // The names told to the plug-in; a type -l or --map-syntax names that the colour set lacks
    // ends the run at that file, after the files before it.
    std::vector<std::string> names;
    std::string badName;
    for (const std::string& path : options.files) {
        auto fileName = pluginFileName(options, path, colorSet, badName);
        if (!fileName) break;
        names.push_back(*fileName);
    }
    ColorSetAudit audit(colorSet);
    auto renderer = makeRenderer(options.format, options.render);
    OutputSink out(STDOUT_FILENO);
    CatRun run{options, colorSet, *renderer, out};
    renderer->beginOutput(out);
    const int threads = options.threads > 0 ? options.threads : tool_options::availableCores();
    std::unique_ptr<ChunkedFile> chunked;
    if (threads > 1 && names.size() == 1 && options.files.size() == 1)
        chunked = ChunkedFile::open(options.files[0], names[0], options, *plugin, threads);
    std::optional<PluginWorkers> workers;
    if (threads > 1 && (chunked || (names.size() > 1 && !readsOneStreamTwice(options.files)))) {
        workers.emplace(*plugin, options.pluginPath, colorSetFolder,
                        chunked ? threads : std::min<int>(threads, static_cast<int>(names.size())));
    }
    if (workers && workers->count() > 1 && chunked) {
        FileOutcome outcome;
        run.beginFile(options.files[0]);
        chunked->show(*workers, out, outcome.painted);
        outcome.readFailed = chunked->shrank();
        outcome.readWhy = "it shrank while it was shown";
        run.endFile(options.files[0], outcome);
    } else if (workers && workers->count() > 1) {
        showFilesAtOnce(run, *workers, names);
    } else {
        chunked.reset();
        showFilesInTurn(run, *plugin, names);
    }
    if (names.size() < options.files.size()) {
        reportError(badName);
        return kExitUsage;
    }
    renderer->endOutput(out);
    if (!out.flush()) {
        reportError(std::string("cannot write the output: ") + std::strerror(out.errorNumber()));
        return kExitFileError;
    }
    if (auto report = audit.report(true)) reportWarning(*report);
    return run.status;
}

}  // namespace kestrel
