// The tree of cached blocks: lookup of the block open at a line, and pruning of what a new parse
// will rebuild.
#include "prismel/engine/block_state.h"

#include <new>

#include "prismel/engine/block_cache.h"

namespace prismel {

namespace {

// Nodes destroyed and kept for the next blocks, linked through nextSibling. A parse that opens
// and closes a block on one line gives its node back at once, so a few cover the nesting depth
// of one line; a release of a whole cached tree frees the rest.
constexpr int kSpareNodes = 64;
BlockState* spareNodes = nullptr;
int spareCount = 0;

}  // namespace

BlockState* allocateBlockState() {
  if (BlockState* node = spareNodes) {
    spareNodes = node->nextSibling;
    --spareCount;
    return node;
  }
  return new (std::nothrow) BlockState;
}

void releaseSpareBlockStates() {
  while (BlockState* node = spareNodes) {
    spareNodes = node->nextSibling;
    delete node;
  }
  spareCount = 0;
}

void initBlockState(BlockState* node) {
  node->firstLine = 0;
  node->lastLine = 0;
  node->color = -1;
  node->scheme = nullptr;
  for (int i = 0; i < MatchSlots; ++i) node->startMatch.starts[i] = node->startMatch.ends[i] = -1;
  node->startMatch.count = 0;
  node->rule = nullptr;
  node->startText = nullptr;
  node->ownsText = 0;
  node->textCopy = nullptr;
  node->emptyStartColumn = -1;
  node->startLength = 0;
  node->firstChild = nullptr;
  node->nextSibling = nullptr;
  node->parent = nullptr;
  node->depth = 0;
}

// Recursion here is bounded by the parser's limit on block nesting.
static void destroyList(BlockState* node) {
  while (node) {
    BlockState* next = node->nextSibling;
    destroyBlockState(node);
    node = next;
  }
}

void releaseBlockChildren(BlockState* node) {
  destroyList(node->firstChild);
  node->firstChild = nullptr;
}

void destroyBlockState(BlockState* node) {
  if (!node) return;
  destroyList(node->firstChild);
  releaseLineCopy(node);
  if (spareCount < kSpareNodes) {
    node->nextSibling = spareNodes;
    spareNodes = node;
    ++spareCount;
    return;
  }
  delete node;
}

void pruneAfter(BlockState* node) {
  destroyList(node->nextSibling);
  node->nextSibling = nullptr;
}

BlockState* findBlockState(BlockState* first, int line, BlockState** previous) {
  BlockState* innermost = nullptr;
  *previous = nullptr;
  BlockState* node = first;
  while (node) {
    if (node->firstLine <= line && line <= node->lastLine) {
      // Children do not overlap, so the first node containing the line is the only one.
      innermost = node;
      *previous = nullptr;
      node = node->firstChild;
      continue;
    }
    // Siblings are in order of their start: none further on can begin at or before line.
    if (node->firstLine > line) break;
    *previous = node;
    node = node->nextSibling;
  }
  return innermost;
}

}  // namespace prismel
