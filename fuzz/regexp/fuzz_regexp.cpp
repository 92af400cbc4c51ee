// Fuzzes the pattern compiler and the matcher together. The input is a pattern, a NUL byte and
// a text. A pattern that compiles is matched anchored and searching, at the start and inside
// the text, with and without a back-reference record; every call uses the memo from its first
// step (match_memo.h, shared by all the calls on the text) and is made a second time without it
// and without the shortcuts that pass over positions (the first-byte set, and in a search the
// first element), and both must report the same. Offsets must stay inside the text. A text that
// begins with byte 1 is repeated beyond 32767 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "prismel/regexp/match_work.h"
#include "prismel/regexp/regexp.h"

using prismel::MatchRecord;
using prismel::Regexp;

namespace {

// Work after which an input makes no further calls, counted in matcher steps: ordinary inputs
// never get near it, and an explosive pattern stops after its first costly call, so that one
// input costs at most about one matcher budget (the sanitizers make every step slow).
constexpr long kInputSteps = 1L << 18;
long stepsSpent = 0;

void checkOffsets(const MatchRecord& m, size_t length) {
  for (int g = 0; g < 16; ++g) {
    if (m.starts[g] < -1 || m.starts[g] > static_cast<long>(length)) __builtin_trap();
    if (m.ends[g] < -1 || m.ends[g] > static_cast<long>(length)) __builtin_trap();
  }
}

int matchBoth(Regexp& re, const char* pos, const char* text, size_t length, MatchRecord* m,
              int anchoring) {
  const int withSet = re.useFirstSet;
  std::memset(m, 0x11, sizeof *m);
  const int fast = re.matchFrom(pos, text, text + length, m, anchoring);
  const int gaveUp = re.aborted;
  stepsSpent += re.steps;
  const int hint = re.firstHint;
  if (!gaveUp && stepsSpent < kInputSteps) {
    MatchRecord full;
    std::memset(&full, 0x11, sizeof full);
    re.useFirstSet = 0;
    re.memoAllowed = 0;
    re.finishAllowed = 0;
    if (!anchoring) re.firstHint = 0;  // a search passes over what the first element refuses
    const int slow = re.matchFrom(pos, text, text + length, &full, anchoring);
    re.useFirstSet = withSet;
    re.firstHint = hint;
    re.memoAllowed = 1;
    re.finishAllowed = 1;
    stepsSpent += re.steps;
    // A call that ran out of budget may stop at a different point; otherwise both must agree.
    if (!re.aborted && (fast != slow || std::memcmp(m, &full, sizeof full) != 0)) {
      __builtin_trap();
    }
  }
  if (fast) checkOffsets(*m, length);
  return stepsSpent < kInputSteps && !gaveUp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t patternLength = nul ? static_cast<size_t>(nul - data) : size;
  const std::string pattern(reinterpret_cast<const char*>(data), patternLength);
  std::string text = nul ? std::string(reinterpret_cast<const char*>(nul + 1),
                                       size - patternLength - 1)
                         : std::string();
  // A text that begins with byte 1 is repeated past what 16-bit offsets can address.
  if (text.size() > 1 && text[0] == 1) {
    const std::string unit = text;
    while (text.size() < 33000) text += unit;
  }

  Regexp re(pattern.c_str());
  if (!re.isValid()) {
    MatchRecord m;
    if (re.match(text.c_str(), &m) != 0) __builtin_trap();
    return 0;
  }
  const char* t = text.data();
  const size_t n = text.size();
  MatchRecord m, back;
  stepsSpent = 0;
  re.memoAfterSteps = 0;
  prismel::beginMatchText();
  // Each call goes on only while the earlier ones neither gave up nor used up the allowance.
  if (matchBoth(re, t, t, n, &m, 1) && matchBoth(re, t, t, n, &back, 0) &&
      matchBoth(re, t + n / 2, t, n, &m, 1)) {
    re.setBackReference(t, &back);
    if (matchBoth(re, t, t, n, &m, 1) && matchBoth(re, t + n / 3, t, n, &m, 0) &&
        re.match(text.c_str(), &m)) {
      checkOffsets(m, n);
    }
  }
  prismel::endMatchText();
  return 0;
}
