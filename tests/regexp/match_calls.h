// What one matchFrom call gives (result, record, steps, whether a guard stopped it), and a walk
// over every call the highlighter makes on a text: each position, anchored and searching, on
// its own and within one shared text. The tests that hold a matcher shortcut against the walk
// without it compare these.
#ifndef TESTS_REGEXP_MATCH_CALLS_H
#define TESTS_REGEXP_MATCH_CALLS_H

#include <cstring>
#include <string>

#include "prismel/regexp/match_work.h"
#include "prismel/regexp/regexp.h"

namespace prismel_test {

struct Call {
  int result;
  prismel::MatchRecord record;
  int aborted;
  int steps;
};

inline Call callAt(prismel::Regexp& re, const std::string& text, size_t pos, int anchoring) {
  Call c{};
  std::memset(&c.record, 0x11, sizeof c.record);  // slots a call leaves alone show as 0x1111
  c.result = re.matchFrom(text.data() + pos, text.data(), text.data() + text.size(), &c.record,
                          anchoring);
  c.aborted = re.aborted;
  c.steps = re.steps;
  return c;
}

// Calls check(pos, anchoring) for every position of text, anchored and searching, first with
// each call on its own, then with all of them inside one shared text.
template <typename Check>
void forEveryCall(const std::string& text, Check check) {
  for (int shared = 0; shared < 2; ++shared) {
    if (shared) prismel::beginMatchText();
    for (size_t pos = 0; pos <= text.size(); ++pos)
      for (int anchoring : {1, 0}) check(pos, anchoring);
    if (shared) prismel::endMatchText();
  }
}

}  // namespace prismel_test

#endif
