// What the first consumed byte of a match can be. One walk over the compiled tree answers it for
// the matcher (the first set that turns down a position with one table look-up, the follow sets
// of repetitions) and for the engine's analyses of pattern_analysis.h.
#pragma once

#include <cstdint>

#include "prismel/regexp/byte_set.h"
#include "prismel/regexp/regexp.h"

namespace prismel {

// The first-byte answer for a node or a list.
struct FirstBytes {
  ByteSet set;      // the bytes the first consumed byte can be; every byte when unbounded
  bool mayBeEmpty;  // it may match without consuming the byte at its start
  bool unbounded;   // the walk cannot bound it (a back-reference, or nesting too deep)
  bool mayWrite;    // it may write the match record before it consumes: a mark, a group that can
                    // succeed empty, a look-around around more than one plain item
};

// The answer for one node, as it stands alone (an alternative alone always succeeds).
FirstBytes firstBytesOfNode(const RegexpNode* node, bool ignoreCase);

// The answer for the list that starts at first, walked as the matcher walks a sequence: a run of
// alternatives and the last alternative after it are one step. An empty list matches empty.
FirstBytes firstBytesOfList(const RegexpNode* first, bool ignoreCase);

// Whether the element code consumes nothing: "^", "$", "\b", "\B", "\c" and the marks.
bool isZeroWidthElement(int32_t code);

// The bytes a one-byte item matches: a character (both cases under ignoreCase), ".", "\d" to
// "\l", a class. False (out undefined) for any other node.
bool itemBytes(const RegexpNode* node, bool ignoreCase, ByteSet* out);

// Fills re.firstSet and sets re.useFirstSet when every match of re must consume the byte at
// its start position, that byte lies in the set, and an attempt at a byte outside the set
// writes nothing into the record (no group or mark can succeed before that byte). Then
// skipping such a position gives the very result a full attempt would. Otherwise
// re.useFirstSet is 0.
void computeFirstSet(Regexp& re);

// Gives every "*" and "+" (greedy or lazy) whose continuation must consume a byte before it can
// write anything a follow set: the bytes that continuation can begin with. Where the byte at a
// position (or the text end) is outside it, the continuation check there fails and leaves the
// record alone, so a repetition deciding where to stop may pass over that position.
void computeFollowSets(Regexp& re);

}  // namespace prismel
