// The tree of cached blocks: lookup of the block open at a line, and pruning of what a new parse
// will rebuild.
#include "prismel/engine/block_state.h"

#include <cstring>
#include <new>

namespace prismel {

void initBlockState(BlockState* node) {
  node->firstLine = 0;
  node->lastLine = 0;
  node->color = -1;
  node->scheme = nullptr;
  for (int i = 0; i < 16; ++i) node->startMatch.starts[i] = node->startMatch.ends[i] = -1;
  node->startMatch.count = 0;
  node->rule = nullptr;
  node->startText = nullptr;
  node->ownsText = 0;
  node->startLength = 0;
  node->firstChild = nullptr;
  node->nextSibling = nullptr;
  node->parent = nullptr;
  node->depth = 0;
}

int keepStartText(BlockState* node) {
  if (node->ownsText || !node->startText) return 1;
  const int length = node->startLength > 0 ? node->startLength : 0;
  char* copy = new (std::nothrow) char[length > 0 ? length : 1];
  if (!copy) {
    node->startText = nullptr;
    node->startLength = 0;
    return 0;
  }
  if (length > 0) std::memcpy(copy, node->startText, static_cast<size_t>(length));
  node->startText = copy;
  node->ownsText = 1;
  return 1;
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
  if (node->ownsText) delete[] node->startText;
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
