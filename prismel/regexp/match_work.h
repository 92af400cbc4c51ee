// Work shared by many match calls. Each call is held to its own step limit, but the highlighter
// tries its patterns at every column of a line, so a pattern that spends the whole limit at every
// column costs the line's length times that limit. An account given to the matcher is charged by
// every call (its steps plus one), and a call never spends more than the account has left: once
// it is empty, every call reports no match at once.
#pragma once

#include <cstdint>

namespace prismel {

struct MatchWork {
  int64_t spent = 0;
  int64_t limit = 0;  // the account is empty once spent reaches it

  bool exhausted() const { return spent >= limit; }
};

// Match calls between beginMatchText and endMatchText are all given one unchanged text (the same
// bytes at the same place; each call may look at a different part of it), so that what the
// matcher learns about the text in one call holds in the next (match_memo.h). beginMatchText
// starts a new text; outside such a span every call learns afresh.
void beginMatchText();
void endMatchText();

// Makes `account` the one every match call charges (null: none, each call only has its own
// limit); returns the account that was in effect before.
MatchWork* chargeMatchWorkTo(MatchWork* account);

}  // namespace prismel
