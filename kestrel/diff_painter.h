// A diff painted in the languages of its files: each hunk's code is painted by the plug-in as
// the type its file's name chooses (one editor per file, fed the file's hunk lines in order, so
// that a block comment opened in a hunk goes on in the next), with the +, - or blank kept in the
// diff's own colour as a gutter, and the bytes that changed between a removed line and the line
// that replaces it set apart by a background in that colour. File and hunk headers, and the
// hunks of files whose type is unknown, keep the diff's own colours. kestrel view and kestrel
// cat both paint diffs through this.
#ifndef KESTREL_DIFF_PAINTER_H
#define KESTREL_DIFF_PAINTER_H

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "kestrel/color_grid.h"
#include "kestrel/diff_layout.h"
#include "kestrel/editor_window.h"
#include "kestrel/plugin_module.h"

namespace kestrel {

class DiffPainter {
public:
    // lines: the diff's lines (without colour codes), borrowed. The editors of its files are
    // numbered from firstEditorId on.
    DiffPainter(LineSource& lines, PluginModule& plugin, int firstEditorId);
    ~DiffPainter();
    DiffPainter(const DiffPainter&) = delete;
    DiffPainter& operator=(const DiffPainter&) = delete;

    // Paints the code of diff lines first to first + count - 1 (width: the widest of them).
    void paint(long first, long count, long width);
    // The colours of diff line n after paint(): diffCells (the diff's own) where n is no code of
    // a typed file, else the code's colours behind the diff's gutter column.
    std::span<const Cell> cells(long n, std::span<const Cell> diffCells);
    // Whether line n is part of the diff's structure (a header or code), whose colours this
    // sets; other lines (a commit message) keep what the input gave them.
    bool paintsLine(long n) { return layout_.info(n).kind != DiffLineKind::Other; }

private:
    // A file's code lines, in the order of its hunks, without the diff's first column.
    class CodeLines final : public LineSource {
    public:
        CodeLines(DiffLayout& layout, LineSource& lines, int file)
            : layout_(layout), lines_(lines), file_(file) {}
        std::optional<std::string_view> line(long n) override;

    private:
        DiffLayout& layout_;
        LineSource& lines_;
        int file_;
    };
    struct FileEditor {
        std::unique_ptr<CodeLines> lines;
        std::unique_ptr<EditorWindow> window;
        bool typed = false;  // the plug-in painted it in its type's colours
        long first = 0;      // the code lines in the window
        long last = -1;
    };
    FileEditor& editorFor(int file);
    bool paintsOwnColours(const FileEditor& editor) const;

    LineSource& lines_;
    PluginModule& plugin_;
    int nextEditorId_;
    DiffLayout layout_;
    std::map<int, FileEditor> editors_;
    std::map<long, std::vector<Cell>> composed_;  // the lines painted last
};

}  // namespace kestrel

#endif
