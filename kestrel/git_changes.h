// The changes gutter of kestrel cat (--style=changes): which lines of a file were added,
// changed, or have lines removed above them, against git's HEAD. git itself says so (git diff
// with no context lines), run in the file's folder; a file outside a work tree, a git that is not
// installed, or a file git does not track give no marks.
#ifndef KESTREL_GIT_CHANGES_H
#define KESTREL_GIT_CHANGES_H

#include <map>
#include <string>
#include <string_view>

#include "kestrel/renderer.h"

namespace kestrel {

// Line number (from 1) to its change; lines not in the map are unchanged.
using LineChanges = std::map<long, LineChange>;

LineChanges gitChanges(const std::string& path);

// The marks of a diff's hunk headers ("@@ -a,b +c,d @@"), for the parts of a unified diff
// without context lines.
LineChanges changesFromDiff(std::string_view diff);

}  // namespace kestrel

#endif
