// What kestrel cat's paging through a file and its painting in pieces (chunked_cat.h) share, so
// that both show the same pages in the same windows.
#ifndef KESTREL_CAT_PAGING_H
#define KESTREL_CAT_PAGING_H

#include <cstddef>
#include <string>

#include "kestrel/editor_window.h"
#include "kestrel/line_source.h"
#include "kestrel/plugin_module.h"

namespace kestrel {

// A page also ends once it holds this much text, so that two held pages stay small.
inline constexpr size_t kPageBytes = 8u << 20;

// The window of a page: `height` rows from top, as wide as the longest of the page's lines
// (top to end - 1) so that the type's default colour covers every line, never narrower than the
// shown width, and no wider than the plug-in takes.
EditorWindow::View pageView(LineSource& lines, long top, long end, long height, long shownWidth);

// The plug-in's region table had 100 rows whatever the window's height (rows below get the
// default colour only) before it grew with the window. Two editors show the first lines: one in
// a window of 200 rows, one rows 100 to 199 in a window of 100; when their colours differ,
// pages are 100 rows tall for the rest of the run.
inline constexpr long kShortWindow = 100;
bool paintsTallWindows(LineSource& stream, PluginModule& plugin, int& editorId,
                       const std::string& fileName, EditorWindow::View view);

}  // namespace kestrel

#endif
