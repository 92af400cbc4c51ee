// Painting a diff's hunks in their files' languages (see diff_painter.h).
#include "kestrel/diff_painter.h"

#include <algorithm>

namespace kestrel {
namespace {

// Light green and light red on the terminal's background.
constexpr uint8_t kAddedColor = 0x0A;
constexpr uint8_t kRemovedColor = 0x0C;

}  // namespace

std::optional<std::string_view> DiffPainter::CodeLines::line(long n) {
    auto at = layout_.diffLineOf(file_, n);
    if (!at) return std::nullopt;
    auto text = lines_.line(*at);
    if (!text) return std::nullopt;
    return text->substr(std::min<size_t>(1, text->size()));
}

DiffPainter::DiffPainter(LineSource& lines, PluginModule& plugin, int firstEditorId)
    : lines_(lines), plugin_(plugin), nextEditorId_(firstEditorId), layout_(lines) {}

DiffPainter::~DiffPainter() {
    for (auto& [file, editor] : editors_) editor.window->close(plugin_);
}

DiffPainter::FileEditor& DiffPainter::editorFor(int file) {
    auto [at, made] = editors_.try_emplace(file);
    if (made) {
        at->second.lines = std::make_unique<CodeLines>(layout_, lines_, file);
        // The plug-in chooses the type by the name; a name without one paints nothing.
        at->second.window = std::make_unique<EditorWindow>(nextEditorId_++, layout_.fileName(file),
                                                           *at->second.lines);
    }
    return at->second;
}

// A type that fits every name (the colour set's catch-all) paints one colour over everything:
// its hunks keep the diff's colours.
bool DiffPainter::paintsOwnColours(const FileEditor& editor) const {
    std::optional<uint8_t> seen;
    for (long n = editor.first; n <= editor.last; ++n) {
        for (Cell cell : editor.window->colors().cells(n)) {
            if (!(cell & kPainted)) continue;
            if (seen && *seen != cellAttribute(cell)) return true;
            seen = cellAttribute(cell);
        }
    }
    return false;
}

void DiffPainter::paint(long first, long count, long width) {
    composed_.clear();
    for (auto& [file, editor] : editors_) editor.last = -1;
    for (long n = first; n < first + count; ++n) {
        const DiffLineInfo info = layout_.info(n);
        if (info.codeLine < 0) continue;
        FileEditor& editor = editorFor(info.file);
        if (editor.last < 0) editor.first = info.codeLine;
        editor.last = info.codeLine;
    }
    for (auto& [file, editor] : editors_) {
        if (editor.last < 0) continue;
        EditorWindow::View view;
        view.topLine = editor.first;
        view.height = editor.last - editor.first + 1;
        view.width = width;
        view.shownWidth = width;
        editor.window->setView(view);
        editor.typed = editor.window->refresh(plugin_) != 0 && paintsOwnColours(editor);
    }
}

std::span<const Cell> DiffPainter::cells(long n, std::span<const Cell> diffCells) {
    const DiffLineInfo info = layout_.info(n);
    if (info.codeLine < 0) return diffCells;
    auto editor = editors_.find(info.file);
    if (editor == editors_.end() || !editor->second.typed) return diffCells;
    const std::span<const Cell> code = editor->second.window->colors().cells(info.codeLine);
    const size_t length = lines_.line(n).value_or("").size();
    std::vector<Cell>& cells = composed_[n];
    cells.assign(std::max(length, code.size() + 1), Cell{0});
    // The gutter: the +, - or blank in the diff's own colour; where nothing painted the diff as
    // such (its type was not chosen), the colours diffs are known by.
    Cell gutter = diffCells.empty() ? Cell{0} : diffCells[0];
    if (!(gutter & kPainted) && info.kind != DiffLineKind::Context)
        gutter = static_cast<Cell>(
            kPainted | (info.kind == DiffLineKind::Added ? kAddedColor : kRemovedColor));
    cells[0] = gutter;
    std::copy(code.begin(), code.end(), cells.begin() + 1);
    // What changed: the code's colours on a background of the gutter's hue.
    const uint8_t hue = cellAttribute(gutter) & 7;
    for (const TextMatch& changed : layout_.changedBytes(n)) {
        for (size_t k = changed.begin + 1; k <= changed.end && k < cells.size(); ++k) {
            const uint8_t attribute = cellAttribute(cells[k]);
            const uint8_t foreground = (attribute & 15) == hue ? 15 : (attribute & 15);
            cells[k] = static_cast<Cell>(kPainted | (hue << 4) | foreground);
        }
    }
    return cells;
}

}  // namespace kestrel
