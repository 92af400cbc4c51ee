// Memory of the block-state cache: the start lines that cached blocks keep, shared by every block
// opened on the same line, and the trimming that keeps the cache to what a restart can use.
#pragma once

#include <cstdint>

#include "prismel/engine/block_state.h"

namespace prismel {

// One copy of a line, shared by the blocks opened on it (a line with 255 nested "$(" would
// otherwise be copied 255 times). Freed with its last block.
struct LineCopy {
  int32_t refs;
  int32_t length;
  char* bytes;
};

// Gives every block from `innermost` up to (not including) `stop` that still borrows the line
// `text` one shared copy of it. Blocks that cannot get one (memory ran out) keep no text: their
// end pattern's back-references then match the empty text. Returns 0 when memory ran out.
int shareLineCopy(BlockState* innermost, const BlockState* stop, const char* text, int length);
// Drops the node's share of its copy (freeing the copy with its last share).
void releaseLineCopy(BlockState* node);

// Destroys every cached block below root that ended before `line`, with its subtree. Blocks
// that are still open at `line` or begin after it stay. Returns the line after the last line of
// the dropped blocks (a restart at or below it finds every block it needs), 0 when none was.
int dropBlocksEndingBefore(BlockState* root, int line);

class LineParser;

// One refresh's parse with the cache kept to what a restart can use. The restart line `from`
// (chosen by the shell, at most backparse lines above top) is moved up to top - backparse when
// blocks that may contain it were dropped, so that they are rebuilt as the restart rule allows;
// after the parse, blocks that ended more than backparse lines above the window are dropped.
// *trimmedBefore (0 for a new parser) is where dropping has reached: blocks that ended before
// it may be missing. A text without blocks that span lines never moves the restart.
void parseWindowKeepingCacheBounded(LineParser& parser, int* trimmedBefore, int from, int top,
                                    int height, int backparse);

// What the cache holds: nodes below root, and the bytes of the line copies they keep (each copy
// counted once).
struct BlockCacheSize {
  int64_t nodes = 0;
  int64_t copies = 0;
  int64_t textBytes = 0;
};
BlockCacheSize measureBlockCache(const BlockState* root);

}  // namespace prismel
