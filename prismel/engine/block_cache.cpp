// Shared start-line copies, trimming of the cache, and its measurement.
#include "prismel/engine/block_cache.h"

#include <cstring>
#include <new>

namespace prismel {

int shareLineCopy(BlockState* innermost, const BlockState* stop, const char* text, int length) {
  LineCopy* copy = nullptr;
  int ok = 1;
  for (BlockState* n = innermost; n && n != stop && !n->ownsText; n = n->parent) {
    if (n->startText != text) continue;
    if (!copy && ok) {
      const int size = length > 0 ? length : 0;
      copy = new (std::nothrow) LineCopy{0, size, new (std::nothrow) char[size > 0 ? size : 1]};
      if (copy && !copy->bytes) {
        delete copy;
        copy = nullptr;
      }
      if (copy && size > 0) std::memcpy(copy->bytes, text, static_cast<size_t>(size));
      ok = copy != nullptr;
    }
    if (!copy) {
      n->startText = nullptr;
      n->startLength = 0;
      continue;
    }
    ++copy->refs;
    n->textCopy = copy;
    n->startText = copy->bytes;
    n->ownsText = 1;
  }
  return ok;
}

void releaseLineCopy(BlockState* node) {
  LineCopy* copy = node->textCopy;
  node->textCopy = nullptr;
  node->ownsText = 0;
  node->startText = nullptr;
  if (!copy || --copy->refs > 0) return;
  delete[] copy->bytes;
  delete copy;
}

int dropBlocksEndingBefore(BlockState* root, int line) {
  int reach = 0;
  BlockState* parent = root;
  while (parent) {
    // Siblings are in order and do not overlap: the blocks that ended before the line are the
    // first ones of the list.
    BlockState* node = parent->firstChild;
    while (node && node->lastLine < line) {
      BlockState* next = node->nextSibling;
      if (node->lastLine + 1 > reach) reach = node->lastLine + 1;
      destroyBlockState(node);
      node = next;
    }
    parent->firstChild = node;
    // The first remaining block may have begun before the line; its children may have ended.
    parent = node && node->firstLine <= line ? node : nullptr;
  }
  return reach;
}

namespace {

void measureList(const BlockState* node, BlockCacheSize* size) {
  for (; node; node = node->nextSibling) {
    ++size->nodes;
    // The blocks sharing a copy were opened on one line, nested in each other: the outermost of
    // them counts it.
    const LineCopy* copy = node->textCopy;
    if (copy && !(node->parent && node->parent->textCopy == copy)) {
      ++size->copies;
      size->textBytes += copy->length;
    }
    measureList(node->firstChild, size);
  }
}

}  // namespace

BlockCacheSize measureBlockCache(const BlockState* root) {
  BlockCacheSize size;
  measureList(root->firstChild, &size);
  return size;
}

}  // namespace prismel
