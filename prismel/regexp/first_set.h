// The set of bytes a match can begin with, so that the matcher can turn down a position with
// one table look-up instead of a full attempt.
#pragma once

#include "prismel/regexp/regexp.h"

namespace prismel {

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
