// The parse of one refresh's window over the block cache, keeping the cache to what a later
// restart can use.
#pragma once

#include "prismel/engine/line_parser.h"

namespace prismel {

// One refresh's parse with the cache kept to what a restart can use. The restart line `from`
// (chosen by the shell, at most backparse lines above top) is moved up to top - backparse when
// blocks that may contain it were dropped, so that they are rebuilt as the restart rule allows;
// after the parse, blocks that ended more than backparse lines above the window are dropped.
// *trimmedBefore (0 for a new parser) is where dropping has reached: blocks that ended before
// it may be missing. A text without blocks that span lines never moves the restart.
void parseWindowKeepingCacheBounded(LineParser& parser, int* trimmedBefore, int from, int top,
                                    int height, int backparse);

}  // namespace prismel
