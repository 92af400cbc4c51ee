// A block that spans lines, remembered between refreshes so that a parse can restart at any line in
// the right scheme, colour and end pattern without reading the text from the top.
#pragma once

#include <cstdint>

#include "prismel/regexp/regexp.h"

namespace prismel {

class Scheme;
class SchemeRule;
struct LineCopy;

// Nodes form a tree: children lie inside their parent, in order of their start, without overlap.
struct BlockState {
  int firstLine;           // the line after the one holding the start match
  int lastLine;            // the line of the end match, or where parsing stopped while open
  int32_t color;           // rule's slot 0 merged with the colour around the start
  const Scheme* scheme;    // the block's inner scheme
  MatchRecord startMatch;  // positions of the start match in startText
  const SchemeRule* rule;  // the block rule that opened it; null in the root
  // The start line, which the end pattern's back-references read. While the parse is still on
  // that line it is the line itself (ownsText 0); when the parse leaves the line with the block
  // open, the node takes a share of one copy of the line (ownsText 1, textCopy), which every
  // block opened on that line and still open shares (block_cache.h).
  const char* startText;
  int startLength;  // length of startText
  int ownsText;
  LineCopy* textCopy;  // the shared copy, or null
  // The column where the start match began when it matched the empty text, else -1: an empty
  // start match must not open a block again at the same column inside it.
  int emptyStartColumn;
  BlockState* firstChild;
  BlockState* nextSibling;
  BlockState* parent;
  int depth;  // nesting level: 0 in the root
};

// A node with no links, no text and no rule.
void initBlockState(BlockState* node);
// A new node, not yet initialised: one given back by destroyBlockState when there is one (blocks
// open and close by the thousand per page), else from the heap; null when memory is short.
BlockState* allocateBlockState();
// Frees the nodes destroyBlockState kept for reuse.
void releaseSpareBlockStates();
// Frees the node's text and every child subtree below it (not the node itself).
void releaseBlockChildren(BlockState* node);
// Frees a node made by allocateBlockState, with its text and subtree (a few nodes are kept for
// reuse).
void destroyBlockState(BlockState* node);
// Destroys every node after `node` in its sibling list and ends the list at `node`.
void pruneAfter(BlockState* node);

// Searches the sibling list starting at `first` for the innermost node whose span
// (firstLine .. lastLine) contains line. *previous becomes the last node of that node's child list
// (or of the top list, when none contains line) that starts at or before line, or null. Returns
// null when no node of the list contains line.
BlockState* findBlockState(BlockState* first, int line, BlockState** previous);

}  // namespace prismel
