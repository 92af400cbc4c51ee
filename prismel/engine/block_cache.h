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

// What the cache holds: nodes below root, and the bytes of the line copies they keep (each copy
// counted once).
struct BlockCacheSize {
  int64_t nodes = 0;
  int64_t copies = 0;
  int64_t textBytes = 0;
};
BlockCacheSize measureBlockCache(const BlockState* root);

}  // namespace prismel
