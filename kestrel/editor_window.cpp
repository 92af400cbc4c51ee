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
    // The handle must be exactly the EditorWindow pointer that refresh and close pass, because a
    // cast from void* cannot adjust or check it.
    auto& window = *static_cast<EditorWindow*>(editorHandle);
    switch (command) {
        case CmdGetLine: return window.getLine(*static_cast<LineRequest*>(param));
        case CmdGetView: window.getView(*static_cast<EditorView*>(param)); return 1;
        case CmdAddColor: window.addColor(*static_cast<const ColorRequest*>(param)); return 1;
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
    long line = static_cast<long>(request.lineNumber);
    // Only the window's lines are held; the plug-in may name others.
    if (line < view_.topLine || line >= view_.topLine + view_.height) return;
    // The plug-in sends many requests per line; its length is looked up once.
    RowLimits& row = rowLimits_[static_cast<size_t>(line - view_.topLine)];
    // A negative limit marks a row not looked up yet; a line that is missing stays that way and is
    // asked for again by the next request.
    if (row.limit < 0) {
        auto text = lines_.line(line);
        if (!text) return;
        row.textLength = text->size();
        // Backgrounds may reach past the text to the view's right edge: 10 bytes of text with
        // leftColumn 0 and shownWidth 80 give limit 80, while 200 bytes give 200.
        row.limit = std::max(static_cast<long>(text->size()),
                             std::max(0L, view_.leftColumn + view_.shownWidth));
    }
    colors_.paint(line, static_cast<long>(request.startColumn),
                  static_cast<long>(request.endColumn),
                  static_cast<uint8_t>(request.attribute & 0xFF), static_cast<size_t>(row.limit),
                  row.textLength);
}

}  // namespace kestrel
