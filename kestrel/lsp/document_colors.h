// The plug-in's colours of one open document, as its editor shows them. The document has one
// editor, hosted as kestrel's other commands host theirs: the window is moved over the text and
// refreshed, and the attributes painted are read back as token runs per line.
//
// Two marks keep the work to what changed. Colours are known for the lines above coloredEnd;
// the plug-in's own block cache is right for a restart at any line up to parsedEnd (it is cut
// below every window it parses). Every window starts at or above parsedEnd, so every restart
// finds the parser's state as a parse from the top would leave it, and the colours agree with
// kestrel cat's (jumpedTo() is the one exception, and says so). An edit lowers both marks to its
// first line: the lines above keep their colours, and the parse goes on from there.
#ifndef KESTREL_LSP_DOCUMENT_COLORS_H
#define KESTREL_LSP_DOCUMENT_COLORS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kestrel/editor_window.h"
#include "kestrel/lsp/document_text.h"
#include "kestrel/plugin_module.h"

namespace kestrel::lsp {

// A run of one token type in a line, in bytes.
struct TokenRun {
    uint32_t start;
    uint32_t length;
    int type;  // index in the legend
};

// A place in the text, in bytes.
struct BytePosition {
    size_t line;
    size_t column;
    bool operator==(const BytePosition&) const = default;
};

// The token runs of consecutive lines, from a first line on.
class LineRuns {
public:
    explicit LineRuns(size_t first = 0) : first_(first) {}
    size_t first() const { return first_; }
    size_t end() const { return first_ + lineRuns_.size() - 1; }
    // The runs of a line from first() to end() - 1, in order.
    std::span<const TokenRun> line(size_t n) const {
        const size_t i = n - first_;
        return std::span<const TokenRun>(runs_).subspan(lineRuns_[i],
                                                        lineRuns_[i + 1] - lineRuns_[i]);
    }
    // Adds line end() from the cells painted on it (those past its text are not looked at).
    void append(std::span<const Cell> cells, size_t textLength);
    // Forgets the lines from end on.
    void truncate(size_t end);
    bool sameLines(const LineRuns& other, size_t first, size_t end) const;

private:
    size_t first_;
    std::vector<TokenRun> runs_;
    std::vector<size_t> lineRuns_{0};  // first run of each line, and one past the last
};

class DocumentColors {
public:
    // fileName is what the plug-in is told (it chooses the type by it and the first line).
    // nextEditorId gives each editor its number; text and plugin are borrowed.
    DocumentColors(std::string fileName, DocumentText& text, PluginModule& plugin,
                   int& nextEditorId);
    ~DocumentColors();
    DocumentColors(const DocumentColors&) = delete;
    DocumentColors& operator=(const DocumentColors&) = delete;

    // Colours every line above end (at most the text's line count).
    void colorThrough(size_t end);
    // The colours known, of the lines above coloredEnd().
    const LineRuns& known() const { return known_; }
    size_t coloredEnd() const { return known_.end(); }

    // The colours of lines first to end - 1 (at most a window's height) as the plug-in shows
    // them after a jump there: it restarts at most its type's backparse lines above, without
    // the state of a block opened farther up. Fast, and right unless such a block is open
    // across the gap; nothing is kept, and the plug-in's cache stays right up to the lines
    // whose colours are known.
    LineRuns jumpedTo(size_t first, size_t end);

    // The text changed from line on (lines above it are as they were).
    void textChangedFrom(size_t line);

    // The bracket at or just left of the cursor and its partner, as the plug-in paints them:
    // none, the bracket alone (no partner within reach), or both.
    std::vector<BytePosition> bracketsAt(BytePosition cursor);

private:
    void openEditor();
    // Refreshes the window from top, height lines tall, with the cursor at cursor (no cursor
    // when cursor.line is past the text).
    void refreshWindow(size_t top, size_t height, BytePosition cursor);
    // The painted cells of a window line within its text.
    std::span<const Cell> cellsOf(size_t line) const;

    std::string fileName_;
    DocumentText& text_;
    PluginModule& plugin_;
    int& nextEditorId_;
    std::unique_ptr<EditorWindow> window_;
    size_t parsedEnd_ = 0;
    LineRuns known_;
};

}  // namespace kestrel::lsp

#endif
