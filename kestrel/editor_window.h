// One editor of the host: a document, the window on it (top line, left column, size), the cursor
// and the colours painted into it. It answers the plug-in's editor-control commands for that
// editor: the plug-in gets the window's address as editorHandle and passes it back to control().
#ifndef KESTREL_EDITOR_WINDOW_H
#define KESTREL_EDITOR_WINDOW_H

#include <cstddef>
#include <string>
#include <vector>

#include "kestrel/color_grid.h"
#include "kestrel/line_source.h"
#include "kestrel/plugin_module.h"
#include "prismel/host.h"

namespace kestrel {

// A refresh is any event number other than 1 and 3.
inline constexpr int kEventRefresh = 2;

class EditorWindow {
public:
    // fileName is what the plug-in sees as the file's path (it chooses the type by it). The
    // lines are the source's, borrowed for the window's life.
    EditorWindow(int editorId, std::string fileName, LineSource& lines);

    struct View {
        long topLine = 0;
        long leftColumn = 0;
        long width = 80;       // columns the plug-in is told the window has
        long height = 25;      // lines of the window
        long cursorLine = -1;  // -1: the cursor stands on no line of the text
        long cursorColumn = 0;
        // Columns the host keeps past a line's end (a painted window edge): the shown width.
        long shownWidth = 80;
    };
    // The colours of the lines in the new window start unpainted; those of other lines are gone.
    void setView(const View& view);
    const View& view() const { return view_; }

    // Sends one refresh event; the result is the plug-in's answer (1 after a repaint).
    int refresh(PluginModule& plugin);
    // Tells the plug-in the editor goes away.
    void close(PluginModule& plugin);

    const ColorGrid& colors() const { return colors_; }
    int editorId() const { return editorId_; }

    // The EditorControl callback given to the plug-in at start-up.
    static int control(void* editorHandle, int command, void* param);

private:
    int getLine(LineRequest& request) const;
    void getView(EditorView& view) const;
    void addColor(const ColorRequest& request);

    int editorId_;
    std::string fileName_;
    LineSource& lines_;
    View view_;
    ColorGrid colors_;
    // Per window row: the column at which a request stops, for an attribute with a background
    // and for one without (past the text only a background shows); withBackground 0 until the
    // row's first paint looks its line up.
    struct RowLimits {
        size_t withBackground = 0;
        size_t plain = 0;
    };
    std::vector<RowLimits> rowLimits_;
};

}  // namespace kestrel

#endif
