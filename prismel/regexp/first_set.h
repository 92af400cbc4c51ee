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

}  // namespace prismel
