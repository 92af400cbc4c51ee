// Hosting the plug-in on an open document (see document_colors.h).
#include "kestrel/lsp/document_colors.h"

#include <algorithm>

#include "kestrel/lsp/token_legend.h"

namespace kestrel::lsp {
namespace {

// The tallest window the plug-in paints whole; a full parse goes through the text in windows
// this tall, as kestrel cat pages through a file.
constexpr size_t kTallestWindow = 4096;
// Lines looked at on each side of the cursor for the partner of a bracket. The plug-in searches
// down through the window and up to its top; a partner farther away is not shown (an editor's
// window is smaller still).
constexpr size_t kBracketReach = 1000;
// The plug-in takes at most this many columns of a line.
constexpr size_t kMaxColumns = 32767;
constexpr BytePosition kNoCursor{static_cast<size_t>(-1), 0};

}  // namespace

void LineRuns::append(std::span<const Cell> cells, size_t textLength) {
    cells = cells.first(std::min(cells.size(), textLength));
    size_t at = 0;
    while (at < cells.size()) {
        const int type = tokenTypeOf(cellAttribute(cells[at]));
        size_t end = at + 1;
        while (end < cells.size() && tokenTypeOf(cellAttribute(cells[end])) == type) ++end;
        if (type != kNoToken)
            runs_.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(end - at), type});
        at = end;
    }
    lineRuns_.push_back(runs_.size());
}

void LineRuns::truncate(size_t end) {
    if (end >= this->end()) return;
    const size_t lines = end > first_ ? end - first_ : 0;
    runs_.resize(lineRuns_[lines]);
    lineRuns_.resize(lines + 1);
}

bool LineRuns::sameLines(const LineRuns& other, size_t first, size_t end) const {
    const auto same = [](const TokenRun& a, const TokenRun& b) {
        return a.start == b.start && a.length == b.length && a.type == b.type;
    };
    for (size_t n = first; n < end; ++n) {
        auto mine = line(n), theirs = other.line(n);
        if (!std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(), same)) return false;
    }
    return true;
}

DocumentColors::DocumentColors(std::string fileName, DocumentText& text, PluginModule& plugin,
                               int& nextEditorId)
    : fileName_(std::move(fileName)), text_(text), plugin_(plugin), nextEditorId_(nextEditorId) {
    openEditor();
}

DocumentColors::~DocumentColors() { window_->close(plugin_); }

void DocumentColors::openEditor() {
    if (window_) window_->close(plugin_);
    window_ = std::make_unique<EditorWindow>(nextEditorId_++, fileName_, text_);
    parsedEnd_ = 0;
}

void DocumentColors::refreshWindow(size_t top, size_t height, BytePosition cursor) {
    const size_t lines = text_.lineCount();
    EditorWindow::View view;
    view.topLine = static_cast<long>(top);
    view.height = static_cast<long>(height);
    // As wide as the longest line, so that the type's default colour covers every line; nothing
    // past the text is read back.
    size_t widest = 1;
    for (size_t n = top; n < std::min(lines, top + height); ++n)
        widest = std::max(widest, text_.lineText(n).size());
    view.width = static_cast<long>(std::min(widest, kMaxColumns));
    view.shownWidth = 0;
    view.cursorLine = cursor.line < lines ? static_cast<long>(cursor.line) : -1;
    view.cursorColumn = static_cast<long>(cursor.column);
    window_->setView(view);
    window_->refresh(plugin_);
}

std::span<const Cell> DocumentColors::cellsOf(size_t line) const {
    std::span<const Cell> cells = window_->colors().cells(static_cast<long>(line));
    return cells.first(std::min(cells.size(), text_.lineText(line).size()));
}

void DocumentColors::colorThrough(size_t end) {
    end = std::min(end, text_.lineCount());
    // Each window starts where the plug-in's cache or the known colours end, whichever is
    // higher up; every pass moves the lower of the two marks down.
    while (coloredEnd() < end || parsedEnd_ < end) {
        const size_t top = std::min(parsedEnd_, coloredEnd());
        const size_t height = std::clamp<size_t>(end - top, 1, kTallestWindow);
        refreshWindow(top, height, kNoCursor);
        // The plug-in's cache is cut below the restart line and rebuilt to the window's end.
        parsedEnd_ = std::min(text_.lineCount(), top + height);
        for (size_t n = coloredEnd(); n < parsedEnd_; ++n)
            known_.append(cellsOf(n), text_.lineText(n).size());
    }
}

LineRuns DocumentColors::jumpedTo(size_t first, size_t end) {
    end = std::min(end, text_.lineCount());
    LineRuns runs(first);
    // The cache stays right up to parsedEnd_: a restart below it leaves the nodes above as they
    // were, one above it parses on from right nodes, and whatever the parse builds below
    // parsedEnd_ is cut by the next exact window, which starts there.
    for (size_t top = first; top < end; top += kTallestWindow) {
        const size_t bottom = std::min(end, top + kTallestWindow);
        refreshWindow(top, bottom - top, kNoCursor);
        for (size_t n = top; n < bottom; ++n) runs.append(cellsOf(n), text_.lineText(n).size());
    }
    return runs;
}

void DocumentColors::textChangedFrom(size_t line) {
    known_.truncate(line);
    parsedEnd_ = std::min(parsedEnd_, line);
    // The plug-in chooses the type once, from the name and the first line: a new first line
    // gets a new editor, and so a new choice.
    if (line == 0) openEditor();
}

std::vector<BytePosition> DocumentColors::bracketsAt(BytePosition cursor) {
    if (cursor.line >= text_.lineCount()) return {};
    const size_t top = cursor.line > kBracketReach ? cursor.line - kBracketReach : 0;
    const size_t height = std::min(2 * kBracketReach + 1, kTallestWindow);
    colorThrough(top);
    // The same window without and with the cursor: the cells that differ are the brackets.
    refreshWindow(top, height, kNoCursor);
    parsedEnd_ = std::min(text_.lineCount(), top + height);
    std::vector<std::vector<Cell>> plain;
    const size_t end = std::min(text_.lineCount(), top + height);
    for (size_t n = top; n < end; ++n) {
        auto cells = cellsOf(n);
        plain.emplace_back(cells.begin(), cells.end());
    }
    refreshWindow(top, height, cursor);
    std::vector<BytePosition> found;
    for (size_t n = top; n < end; ++n) {
        auto cells = cellsOf(n);
        const std::vector<Cell>& before = plain[n - top];
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c >= before.size() || cells[c] != before[c]) found.push_back({n, c});
        }
    }
    return found;
}

}  // namespace kestrel::lsp
