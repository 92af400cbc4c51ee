// What a compiled pattern demands of the text, for the engine: the bytes a match can begin with,
// what a leading repetition must end before, what must stand before the position, and what a
// forward search may skip or reuse. The engine tries every rule of a scheme at every column;
// these answers let it skip rules that cannot match at a column, and end searches that cannot
// succeed, without changing which rule wins or where an end is found. Only the regexp module looks
// inside the node tree; first bytes come from the walk of first_set.h.
#pragma once

#include <cstdint>
#include <string>

#include "prismel/regexp/byte_set.h"

namespace prismel {

class Regexp;

// What a pattern tried at a position only demands of the place before it: "^" needs the line's
// start, "\b" and "\c" need no word character before it. Looks at the zero-width elements the
// match must pass first (through groups and one-or-more repetitions); a need it does not see is
// left out, so a caller that filters by these never turns a match away.
struct StartNeeds {
  bool lineStart = false;
  bool noWordBefore = false;
};
StartNeeds startNeeds(const Regexp& re);

// Bytes b such that a match of `re` tried at a position only (anchored) can succeed when the byte
// there is b. Over-approximates: parts of a pattern that are not understood allow every byte. An
// expression that did not compile gives the empty set (it never matches).
void anchoredStartBytes(Regexp& re, ByteSet* out);

// For a pattern tried at a position only that starts (after zero-width elements, possibly inside
// groups) with a repetition of items that consume only bytes of a set X, as in /^\s*#/,
// /\b([\w.]+)\s*=/ or /((a|aa)*b)/: when the result is 1, a match at a column needs the first
// byte at or after it that is not in *skip to exist and be in *need. What follows the repetition
// (past further items of X alone, as in /a*a*b/) cannot start with a byte of X, so it can only
// begin where the run of X ends. With atEnd given, a rest that is "$" alone also gives 1, with
// *atEnd = 1 and *need empty: the run of X must then reach the text end.
int skipThenNeed(Regexp& re, ByteSet* skip, ByteSet* need, int* atEnd = nullptr);

// For a pattern tried at a position only that begins with items of one byte each (characters,
// classes, groups of them; zero-width elements and look-arounds pass), *offset of them, and then
// a repetition of a single byte class *run, as in /\b(match)\M\s[^=]*:/: when the result is 1, a
// match at a column needs, from column + *offset on, a byte of *need at or before the end of the
// run of *run bytes there (the repetition stops somewhere in that run, and what follows it must
// begin with a byte of *need).
int prefixThenRun(Regexp& re, int* offset, ByteSet* run, ByteSet* need);

// For a pattern tried at a position only whose match must begin with one byte of a plain item
// (a character or class, not repeated, reached through groups and zero-width elements): when the
// result is 1, a match at a column needs, from column + 1 on and past any bytes of *skip, a byte
// of *need. *skip is empty unless the item is followed by a repeated single byte class X (as in
// /\b[A-Za-z_]\w*=/) whose continuation cannot begin with a byte of X, so that the repetition can
// only end where X ends. 0 when the pattern gives no such bound (for instance when it may end
// after its first byte).
int afterFirstByte(Regexp& re, ByteSet* skip, ByteSet* need);

// What a forward search from a later column can reuse of an earlier search on the same text.
// SearchMissRepeats: the pattern has no back-references, so where a search found nothing, a search
// from further on finds nothing either. SearchHitRepeats: besides, it has no groups but the whole
// match and no marks ("\m", "\M"), so a search from a column at or before the earlier match
// finds that match again with the same record.
enum { SearchMissRepeats = 1, SearchHitRepeats = 2 };
int searchRepeats(Regexp& re);

// For a forward search: 1 when the pattern is a plain text (no option "i"), on its own or as
// group 1 (*groupOne = 1), so that a search finds its first occurrence and the record holds
// nothing else; or one character or the end of the text, as /"|$/ (*orLineEnd = 1): its first
// occurrence, else the empty match at the end. *text receives the text.
int literalText(Regexp& re, std::string* text, int* groupOne, int* orLineEnd);

// For a forward search: when the result is 1, an attempt at a position whose byte is not in *out
// fails without writing anything to the match record, so a search may begin at the first position
// whose byte is in the set. An attempt at the text end can succeed only when *atEnd is 1. 0 when
// the pattern gives no such guarantee.
int searchStartBytes(Regexp& re, ByteSet* out, int* atEnd);

}  // namespace prismel
