// Per scheme, the rules that can start at a column, chosen by the byte there. Built once per scheme
// (on its first use by a parser); the rules stay in the order in which the full walk of the scheme
// (includes expanded in place) would try them, so the first rule that matches is the same.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "prismel/colorset/scheme.h"
#include "prismel/engine/line_parser.h"
#include "prismel/engine/word_map.h"
#include "prismel/regexp/pattern_analysis.h"

namespace prismel {

class KeywordTable;
class Scheme;
class SchemeRule;

// One keyword table seen through a hash of its words. For a first byte whose entries are all words
// made of letters, digits and '_', the entry scan's outcome at a column depends only on the word
// that starts there: the entry equal to it wins unless an earlier entry of the range is a prefix
// of it (that one matches first and gives the table up). So a lookup of that word replaces the
// scan.
struct KeywordLookup {
  const KeywordTable* table;
  int exact;     // compared with case
  ByteSet pure;  // first bytes (lower-cased unless exact) whose ranges hold only such words
  std::deque<std::string> texts;  // keys (they never move), lower-cased unless exact
  WordMap<int> words;             // reachable entries by text
};

class RuleIndex {
 public:
  // Indexes the scheme, whatever the length of its expanded rule list. complete is 1 once the
  // index is built; the parser walks the rules in full while it is 0.
  explicit RuleIndex(const Scheme* scheme);

  int complete;
  // Bytes at which some keyword table of the scheme has entries (before case folding of the
  // tables compared without case).
  ByteSet keywordBytes;
  // Bytes at which some table has a symbol entry. Where the byte before the column is a letter,
  // digit or '_', a word cannot match, so only these bytes can give a keyword there.
  ByteSet symbolBytes;

  // The scheme's tables in the order they are tried: the slots without case, then with case.
  std::vector<std::unique_ptr<KeywordLookup>> keywordLookups;
  // Bytes at which every table with entries compares with case and holds only words (pure): the
  // tables' lookups then agree with one look-up of the word in firstWords, which gives the entry
  // of the first table (in try order) that holds it.
  ByteSet wordBytes;
  struct FirstWord {
    const KeywordTable* table;
    int entry;
  };
  WordMap<FirstWord> firstWords;

  // What the column's left neighbour allows: "^" needs column 0, "\b" and "\c" need no word
  // character before the column.
  enum Context { AtLineStart = 0, AfterWord = 1, AfterOther = 2 };

  // Columns where nothing can happen: no rule can start, no keyword can match and the signature
  // literal does not begin. quiet(prev, b) with prev = leftClass of the byte before the column (0
  // at the line's start); bit QuietVisible for window lines (keywords count), QuietHidden for
  // lines above the window (keywords are not looked up there).
  enum { QuietVisible = 1, QuietHidden = 2 };
  uint8_t quiet[4][256];
  // leftClass(b) * 256: the offset in quiet of the row for the column after byte b.
  uint16_t quietRowAfter[256];
  // 1 when no column of a line above the window can do anything (no rule can start anywhere):
  // such lines of the scheme need no walk at all.
  int hiddenInert;
  // The class of the byte left of a column (LeftLineStart when there is none).
  enum LeftClass {
    LeftLineStart = 0,
    LeftKeywordWord = 1,  // a pattern word character that is also a keyword-boundary character
                          // (ASCII letter, digit, '_')
    LeftPatternWord = 2,  // a pattern word character only (code page 866 letters)
    LeftOther = 3,        // neither
  };
  static uint8_t leftClass(unsigned char b) { return leftClasses[b]; }
  static const std::array<uint8_t, 256> leftClasses;

  // Where a run of bytes of one set, scanned from some column, ends: the same end for every
  // column inside the run, so a scan from such a column is answered at once. On a line of the
  // run's bytes the tests would otherwise rescan the rest of the line at every column.
  struct RunMemo {
    uint64_t line = 0;  // the parser's serial number of the line the scan was made on; 0: none
    int from = 0;
    int end = 0;
    // 1 for the bytes of the run's set (a byte each: the scan tests one per byte).
    uint8_t member[256] = {};
    int endOf(const char* text, int column, int length, uint64_t serial) {
      if (line == serial && from <= column && column <= end) return end;
      const unsigned char* const t = reinterpret_cast<const unsigned char*>(text);
      int c = column;
      while (c < length && member[t[c]]) ++c;
      line = serial;
      from = column;
      end = c;
      return c;
    }
  };

  // A rule to try, and the tests that the column must pass first: when its start pattern begins
  // with a repeated class (see skipThenNeed), or with a few single bytes and then one (see
  // prefixThenRun), and what must stand after the column's byte (see afterFirstByte).
  struct Candidate {
    const SchemeRule* rule;
    const ByteSet* skip;  // null: no test
    const ByteSet* need;
    bool needEnd;              // the run of skip must reach the line's end instead (need is empty)
    const ByteSet* skipAfter;  // null: no test
    const ByteSet* needAfter;
    RunMemo* skipRun;  // memos of the two scans (owned by the index)
    RunMemo* skipAfterRun;
    // See prefixThenRun (used where skipThenNeed gives no test): null, or the run's bytes, the
    // bytes that are not in need, the offset of the run, and memos of the two scans.
    const ByteSet* run;
    const ByteSet* notNeed;
    int runOffset;
    RunMemo* runEnd;
    RunMemo* needAt;
    // 0 when the tests rule the rule out at column of text; line is the parser's serial number
    // of the line held in text (never 0).
    bool mayMatch(const char* text, int column, int length, uint64_t line) const {
      if (needAfter) {
        const int c = skipAfterRun->endOf(text, column + 1, length, line);
        if (c >= length || !needAfter->has(static_cast<unsigned char>(text[c]))) return false;
      }
      if (run) {
        const int p = column + runOffset;
        if (p > length) return false;
        const int e = runEnd->endOf(text, p, length, line);
        const int q = needAt->endOf(text, p, length, line);
        if (q > e || q >= length) return false;
      }
      if (!skip) return true;
      const int c = skipRun->endOf(text, column, length, line);
      return c < length ? need->has(static_cast<unsigned char>(text[c])) : needEnd;
    }
  };

  // The candidate rules for byte b in that context, in try order: rule(*begin) .. rule(*end - 1).
  void candidates(Context context, unsigned char b, const uint32_t** begin,
                  const uint32_t** end) const {
    const uint16_t c = classOf[context][b];
    *begin = lists.data() + classStart[c];
    *end = lists.data() + classStart[c + 1];
  }
  const Candidate& rule(uint32_t i) const { return rules[i]; }

  // Distinct rules of the expanded list that can match (a rule included several times is tried
  // only where it first appears: at one column it gives the same answer every time).
  size_t ruleCount() const { return rules.size(); }

 private:
  // Bytes with equal candidate lists share one class; the lists (positions in rules) lie back to
  // back in lists.
  uint16_t classOf[3][256];
  std::vector<uint32_t> classStart;
  std::vector<uint32_t> lists;
  std::vector<Candidate> rules;
  std::deque<ByteSet> filterSets;  // what Candidate::skip and need point to
  std::deque<RunMemo> runMemos;    // what Candidate::skipRun and skipAfterRun point to

  // The builders, in the order the constructor runs them.
  void markKeywordBytes(const Scheme& scheme);     // keywordBytes, symbolBytes
  void buildKeywordLookups(const Scheme& scheme);  // keywordLookups, wordBytes, firstWords
  Candidate candidateFor(const SchemeRule* rule);  // the tests of one rule
  const ByteSet* keepSet(const ByteSet& set);      // a copy in filterSets
  RunMemo* newRunMemo(const ByteSet& set);         // a fresh memo of set's runs in runMemos
  // classOf, classStart and lists from each candidate's start bytes and needs.
  void buildClasses(const std::vector<ByteSet>& sets, const std::vector<StartNeeds>& needs);
  void buildQuiet();  // quiet, from the classes and keyword bytes
};

// Whether (and from which bytes) a forward search of an end pattern may skip ahead.
struct EndBytes {
  ByteSet bytes;
  int only;  // the one byte in bytes, -1 when it holds none, -2 when it holds more
  int usable;
  int atEnd;            // the pattern may match at the line's end
  int repeats;          // searchRepeats
  std::string literal;  // literalText, empty when the pattern is not plain text
  int literalGroup;     // 1: group 1 spans the literal too
  int literalOrEnd;     // 1: or the empty match at the line's end
};

// What a parser has worked out about the schemes and end patterns it met.
struct LineParser::IndexCache {
  std::unordered_map<const Scheme*, std::unique_ptr<RuleIndex>> byScheme;
  // The schemes met last, looked at before the map: parsing switches schemes at every block
  // start and end, among a handful of schemes.
  static constexpr int RecentCount = 8;
  const Scheme* recentScheme[RecentCount] = {};
  RuleIndex* recentIndex[RecentCount] = {};
  int nextRecent = 0;
  std::unordered_map<const Regexp*, EndBytes> endBytes;
};

// Walks the rules of a scheme in the order they are tried: an include rule is replaced by the
// rules of the included scheme, with a stack of IncludeStackDepth pending rules (an include met
// with a full stack is passed over). visit(rule) returns nonzero to stop the walk with that value;
// the result is 0 when the walk ran to the end. The walk has no bound of its own: linking lets a
// scheme include only schemes read before it, and every include takes the included scheme's
// table slots, so one scheme's includes expand to at most MaxTableSlots schemes.
template <typename Visit>
int walkSchemeRules(const SchemeRule* rule, Visit visit) {
  const SchemeRule* stack[IncludeStackDepth];
  int depth = 0;
  for (;;) {
    if (!rule) {
      if (depth == 0) return 0;
      rule = stack[--depth];
      continue;
    }
    if (rule->includedRules) {
      if (depth < IncludeStackDepth) {
        stack[depth++] = rule->next;
        rule = rule->includedRules;
      } else {
        rule = rule->next;
      }
      continue;
    }
    if (const int r = visit(rule)) return r;
    rule = rule->next;
  }
  return 0;
}

}  // namespace prismel
