// The host side of one editor: answering the editor-control commands (see editor_window.h).
#include "kestrel/editor_window.h"

#include <algorithm>

namespace kestrel {

// Answers a plug-in's calls for one editor: it hands out line text and the view, and stores the
// colours that come back. Each event passes this object's address to the plug-in, and control
// turns the handle it receives back into the window. setView has to run before a refresh, as
// addColor indexes the rows sized there.
EditorWindow::EditorWindow(int editorId, std::string fileName, LineSource& lines)
    : editorId_(editorId), fileName_(std::move(fileName)), lines_(lines) {}

// The grid and the row limits both count from topLine and have one entry per line of height, so
// they must be renewed together with the view. A negative height holds no rows.
void EditorWindow::setView(const View& view) {
    view_ = view;
    colors_.reset(view.topLine, static_cast<size_t>(std::max(0L, view.height)));
    rowLimits_.assign(static_cast<size_t>(std::max(0L, view.height)), RowLimits());
}

int EditorWindow::refresh(PluginModule& plugin) {
    return plugin.processEditorEvent(this, kEventRefresh, nullptr);
}

void EditorWindow::close(PluginModule& plugin) {
    HostWord id = editorId_;
    plugin.processEditorEvent(this, EventClose, &id);
}

int EditorWindow::control(void* editorHandle, int command, void* param) {
    if (editorHandle == nullptr || param == nullptr) return 0;
    auto& window = *static_cast<EditorWindow*>(editorHandle);
    // Colour requests come five or six to a line, far more often than the rest: tested first.
    if (command == CmdAddColor) {
        window.addColor(*static_cast<const ColorRequest*>(param));
        return 1;
    }
    switch (command) {
        case CmdGetLine: return window.getLine(*static_cast<LineRequest*>(param));
        case CmdGetView: window.getView(*static_cast<EditorView*>(param)); return 1;
        default: return 0;
    }
}

int EditorWindow::getLine(LineRequest& request) const {
    auto text = lines_.line(static_cast<long>(request.lineNumber));
    if (!text) return 0;
    // The plug-in gets a pointer into the line's own storage, to be read by length and not up to a
    // terminating zero.
    request.text = text->data();
    request.length = static_cast<HostWord>(text->size());
    return 1;
}

void EditorWindow::getView(EditorView& view) const {
    view.editorId = editorId_;
    view.fileName = fileName_.c_str();
    view.windowWidth = view_.width;
    view.windowHeight = view_.height;
    view.cursorLine = view_.cursorLine;
    view.cursorColumn = view_.cursorColumn;
    view.topLine = view_.topLine;
    view.leftColumn = view_.leftColumn;
}

void EditorWindow::addColor(const ColorRequest& request) {
    // Only the window's lines are held; the plug-in may name others.
    const long row = colors_.rowOf(static_cast<long>(request.lineNumber));
    if (row < 0) return;
    const long startColumn = static_cast<long>(request.startColumn);
    // The plug-in clears a line right before it paints it; a clear needs no line length.
    if (startColumn == -1) {
        colors_.clear(row);
        return;
    }
    // The plug-in sends many requests per line; its limits are found once.
    RowLimits& limits = rowLimits_[static_cast<size_t>(row)];
    if (limits.withBackground == 0) {
        auto text = lines_.line(static_cast<long>(request.lineNumber));
        if (!text) return;
        const size_t shown = static_cast<size_t>(std::max(0L, view_.leftColumn + view_.shownWidth));
        const size_t paintable = static_cast<size_t>(kPaintableColumns);
        limits.plain = std::min(text->size(), paintable);
        limits.withBackground = std::min(std::max(text->size(), shown), paintable);
    }
    const auto attribute = static_cast<uint8_t>(request.attribute & 0xFF);
    colors_.paint(row, startColumn, static_cast<long>(request.endColumn), attribute,
                  (attribute >> 4) != 0 ? limits.withBackground : limits.plain);
}

}  // namespace kestrel
