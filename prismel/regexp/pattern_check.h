// What a tool can ask of a pattern without matching it: why it does not compile, and which
// groups its back-references name. For the colour-set checker, which points a description writer
// at the mistake; the plug-in itself only needs to know that a pattern failed.
#pragma once

namespace prismel {

class Regexp;

// Why "/body/options" does not compile: a short reason and the column (from 1, counting the
// leading "/") of the byte at fault, 0 when no single byte is to blame.
struct PatternFault {
  const char* reason = nullptr;
  int column = 0;
};

// 1 and the fault when the pattern does not compile; 0 when it does. A body over
// MaxPatternLength is explained without being tokenized.
int explainPatternFault(const char* pattern, PatternFault* fault);

// Messages show at most this many bytes of a pattern, followed by "..." when it is longer, so that
// a message about a pattern of megabytes stays one readable line.
constexpr int MaxShownPatternLength = 80;
// How many bytes of the NUL-terminated pattern a message shows, and the text that follows them
// ("..." or "").
int shownPatternLength(const char* pattern);
const char* shownPatternTail(const char* pattern);

// The highest group number named by "\N" (own groups) or, with otherText 1, by "\yN" (the
// groups of the match the expression is told of with setBackReference); 0 when none.
int highestGroupReference(const Regexp& expression, int otherText);

}  // namespace prismel
