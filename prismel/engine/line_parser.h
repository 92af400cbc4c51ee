// One parser per editor: it parses runs of lines with the schemes of one file type, leaves the
// regions of the window's lines in its RegionTable and keeps the tree of blocks that span lines,
// so that the next refresh can restart anywhere above the window in the right state.
#pragma once

#include <cstdint>

#include "prismel/engine/block_state.h"
#include "prismel/engine/region_table.h"
#include "prismel/regexp/match_work.h"
#include "prismel/regexp/regexp.h"

namespace prismel {

class FileType;
class Scheme;
class SchemeRule;
class RuleIndex;
struct EndBytes;

// Reads one line: 1 with its text (borrowed until the refresh in progress ends; need not end in
// NUL) and length, or 0 when there is no such line.
typedef int (*LineSource)(void* context, int line, const char** text, int* length);

// Painted in foreground 4 wherever it appears, in any mix of case.
constexpr char SignatureLiteral[] = "Quil Vantro";
constexpr int SignatureLength = 11;

// Every line a block may span: the root covers them all, and no count of lines reaches past it.
constexpr int RootLastLine = 0x7FFFFFF;

// Blocks nested deeper than this do not open: parsing recurses once per open block.
constexpr int MaxBlockDepth = 256;

// Work one line may spend over all its attempts: every match call charges its steps plus one,
// every rule tried and every keyword entry compared one more. A line that spends it keeps the
// colours it has from there on, and the parse goes on at the next line in the state it had.
// Real code spends a small share of it (see bench/colorset/README.md).
constexpr int64_t LineWorkBase = 1 << 18;
constexpr int64_t LineWorkPerByte = 64;
struct LineWorkScale {
  int64_t base = LineWorkBase;
  int64_t perByte = LineWorkPerByte;
};
inline int64_t lineWorkBudget(int lineLength, const LineWorkScale& scale = LineWorkScale{}) {
  return scale.base + scale.perByte * (lineLength > 0 ? lineLength : 0);
}

// What the parses of one parser spent, for the tools that check a colour set against texts.
struct LineWorkRecord {
  int64_t busiestSpent = 0;  // the line that used the largest share of its budget: its work
  int64_t busiestLimit = 1;  // and its budget
  int64_t exhaustedLines = 0;
  int firstExhaustedLine = -1;
  const SchemeRule* exhaustingRule = nullptr;  // tried when the first exhausted line ran out
};

// Pending includes while the rules of one scheme are walked.
constexpr int IncludeStackDepth = 64;

// What LineParser::matchRules returns (and each rule it tries). The sign carries the rule's
// priority. A normal regexp match that covers the start of the level's end match makes the end be
// searched again behind it; a low-priority one yields to that end, so the block still ends where
// it was found and the end is not searched again.
constexpr int NoRuleMatched = 0;
constexpr int BlockMatched = 1;  // a block opened and closed
constexpr int LowPriorityBlockMatched = -1;
constexpr int RegexpMatched = 2;
constexpr int LowPriorityRegexpMatched = -2;

class LineParser {
 public:
  const FileType* type;  // borrowed
  const Scheme* scheme;  // scheme whose rules are tried now; between parses the start scheme
  RegionTable* regions;  // owned
  BlockState root;       // spans every line; its scheme is the type's start scheme
  BlockState* current;   // innermost open block while parsing
  BlockState* previous;  // last closed child of current before the parse position, or null
  MatchRecord match;     // last search for the current block's end pattern
  int visible;           // 1 while the line being parsed lies in the window
  int32_t color;         // colour of the current block; -1 in the root
  int column;
  int line;
  int topLine;    // first line of the window
  int windowEnd;  // first line below the window (at most endLine)
  int endLine;    // first line not parsed
  int lineLength;
  const char* text;      // the current line (lineLength bytes)
  int keepRegions;       // 1 when the current line's regions must survive the next pass
  LineSource getLine;    // null: every line is missing
  void* getLineContext;  // passed back to getLine
  // Longest line the rules see (at most LongestLine); a longer line is cut there.
  int maxLineLength;
  // 1 while the current line was cut at maxLineLength: what lies behind the cut is unknown.
  int lineCut;

  LineParser();
  // Frees the region table, every block below the root and the rule indexes.
  ~LineParser();
  LineParser(const LineParser&) = delete;
  LineParser& operator=(const LineParser&) = delete;

  // Replaces the region table by a new one of lineCount slots starting at line 0; returns it.
  // The parser keeps regions only for the window's lines, so the shell asks for one slot per
  // window row (at least 100, and growing with the window up to the tallest window the host may
  // report); lines above the window are parsed for their state alone and store nothing.
  RegionTable* createRegionTable(int lineCount);
  void setLineSource(LineSource source, void* context);
  // type = it; the current scheme and the root's scheme become its start scheme (may be null).
  // Forgets every cached block, since they belong to the old type's schemes.
  void bindType(const FileType* fileType);

  // Parses lines from .. top + height - 1 (at most count lines) and leaves the regions of lines
  // top .. top + height - 1 in the table. Restarts in the innermost cached block open at from and
  // drops the cached blocks below that point first. Returns 1.
  int parseWindow(int from, int top, int height, int count);

  // Destroys the cached blocks that ended before line; returns the line after the last line
  // of those dropped, 0 when none was (block_cache.h).
  int dropBlocksEndingBefore(int line);

  // The steps of a parse, public for tests. parseLines parses from line/column until the end
  // pattern `end` (null: none) is found (result 1) or endLine or the end of the text is reached
  // (result 0); blockColor colours the level.
  int parseLines(Regexp* end, int32_t blockColor);
  // Walks the current line from column to limit; 1 when the caller must resume at column.
  int matchLine(int limit);
  // Tries the current scheme's rules at column: NoRuleMatched, BlockMatched (or its low-priority
  // twin) when a block opened and closed, RegexpMatched (or its twin) when a regexp rule matched.
  int matchRules();
  // Colours one keyword at column, if any.
  void matchKeywords();

  // The colour set's count of link runs (ColorSet::linkCount), or null. Every run may repoint
  // rules, so the rule indexes are rebuilt when it has changed since they were made.
  void setLinkCounter(const int32_t* counter);

  // Adds the region of a keyword found at column `at` and moves column to its last byte.
  void colourKeyword(int at, int length, int32_t keywordColor);

  // The work of the line being parsed, and the record over all lines parsed so far. The scale
  // stays at its defaults in the plug-in; the fuzz target makes it small to try many lines.
  MatchWork lineWork;
  LineWorkRecord workRecord;
  LineWorkScale workScale;

  // 1 (default): rules are looked up through a per-scheme index by the byte at the column; 0: the
  // rule list is walked in full at every column. Both give the same regions and blocks.
  void setRuleIndexing(int on);

 private:
  // The two ways of matchRules and matchKeywords: through the current scheme's index, and over
  // the rule list and keyword tables in full (the oracle the index is tested against).
  int indexedRules();
  int walkRules();
  void indexedKeywords();
  void walkKeywords();
  int tryRule(const SchemeRule* rule);
  // Regions over groups 1.. of m, group i in slots[slotOfGroup1 + i - 1] merged with outer; groups
  // that took no part, slots past 15 and slots of value 0 paint nothing.
  void addGroupRegions(const MatchRecord& m, const int32_t* slots, int slotOfGroup1, int32_t outer);
  int clampColumn(int c) const { return c < 0 ? 0 : (c > lineLength ? lineLength : c); }
  void addRegionChecked(int start, int end, int32_t regionColor);
  int readLine();
  // 1 when the current line was not read to its end: it was cut, or its budget is spent.
  int lineUnfinished() const { return lineCut || lineWork.exhausted(); }
  // The level's end taken as found, empty, at the end of the line.
  void endAtLineEnd();
  // Closes the work account of the line just parsed into workRecord and opens one for the next.
  void startLineWork(int nextLength);
  // 1 when the line's budget is spent (recorded once per line).
  int lineWorkSpent();
  const SchemeRule* workRule;  // the rule being tried (or the block whose end is searched)
  int lineWorkNoted;           // 1 once the current line's exhaustion was recorded
  // index = the rule index of scheme (null when it has none).
  void ensureIndex() {
    if (scheme != indexedScheme) switchIndex();
  }
  void switchIndex();
  // The search of a level's end pattern from column from into match: 1 when found.
  int searchEnd(Regexp* end, int from);
  // The indexed search: recalls or notes the search in endSearches, and skips ahead by what
  // endBytesOf found out about the pattern (a literal, the bytes a match can begin with).
  int searchEndIndexed(Regexp* end, int from);
  // (Inline, defined in end_search.cpp, their only user: the search runs at every level on
  // every line.)
  inline const EndBytes& endBytesOf(Regexp* end);
  inline int recallEndSearch(const Regexp* end, int from, int repeats, int* found);
  inline void noteEndSearch(const Regexp* end, int from, int found);
  inline int searchLiteralEnd(const Regexp* end, const EndBytes& info, int from);
  inline int searchEndFromStartBytes(Regexp* end, const EndBytes& info, int from);
  // The steps of parseWindow. beginWindow sets the lines to read and paint, line = from, and
  // forgets what the previous parse left.
  void beginWindow(int from, int top, int height, int count);
  // The type's start scheme as linked now, and the rule indexes dropped if linking ran since.
  void takeFreshSchemes();
  // current = the innermost cached block open at line (the root when none), previous = the
  // cached block before line in its list, finger moved to the top-level block reached.
  void restartInCachedBlock();
  // Parses from the restart point to endLine, the current level and then each enclosing one,
  // dropping the cached blocks behind the restart point first.
  void parseOutToRoot();
  // The restarted block's last line, and when its end was found before endLine, the end match
  // painted and column behind it.
  void closeRestartedLevel(int foundEnd);
  // Leaves the parser at the root with no line held, its work account closed.
  void endWindow();
  // Opens the block of rule if its start matches at column d (== column) and parses it down to
  // its end: BlockMatched or its low-priority twin, NoRuleMatched when it did not open.
  int openBlock(const SchemeRule* rule, int d);
  // 1 when rule's start matches at column (into startRecord) and its block may open there.
  int blockStartsAtColumn(const SchemeRule* rule);
  // A node for rule's block opened on this line inside current, from startRecord; null when
  // memory ran out.
  BlockState* newBlockNode(const SchemeRule* rule, int32_t blockColor);
  // Links node into the tree behind previous (or first below current) and makes it current.
  void enterBlock(BlockState* node);
  // Paints a start or end match of rule's block: the whole match and its groups' slots.
  void paintBlockMatch(const MatchRecord& m, const SchemeRule* rule, int slotOfGroup1,
                       int32_t blockColor);
  // parseLines over rule's scheme down to its end pattern; 1 when the end was found.
  int parseBlockLines(const SchemeRule* rule, int32_t blockColor);
  // Back in outer after node's lines: a block closed on its first line is unlinked and freed,
  // any other kept with its last line and made previous.
  void leaveBlock(BlockState* node, BlockState* outer, BlockState* outerPrevious, int oneLine);

  MatchRecord startRecord;  // scratch: start match of the rule being tried
  MatchRecord endRecord;    // scratch: end match of a two-pattern regexp rule
  int ruleMatchEnd;         // where the last regexp rule's match really ended
  int ruleIndexing;
  int readLineNumber;  // line held in text/lineLength, -1 for none
  int readLineFound;
  uint64_t lineSerial;  // counts the lines read; what memos of a line's scans are keyed by
  const Scheme* indexedScheme;
  RuleIndex* index;  // index of indexedScheme, owned by indexes
  struct IndexCache;
  IndexCache* indexes;
  // The end pattern searched last and what endBytesOf found out about it (kept in indexes):
  // a block's lines search the same end pattern line after line.
  const Regexp* lastEnd = nullptr;
  const EndBytes* lastEndBytes = nullptr;
  // The top-level block on the path to the last restart line: top-level lists grow long (every
  // multi-line block above the window stays cached), and restarts mostly move down, so the
  // search starts there. Nodes before it are never destroyed while it lives.
  BlockState* finger;
  const int32_t* linkCounter;
  int32_t indexedLinkCount;
  // Recent searches of repeatable end patterns on the current line: a level resumes after every
  // block that opens and closes inside it, and would otherwise search the rest of the line again.
  // Each pattern has one slot, so the searches of nested levels keep theirs; four cover the
  // levels open on one line in real text (a level, its block, a string or comment inside), and a
  // fifth pattern only evicts the oldest slot, costing one search again.
  struct EndSearch {
    const Regexp* end;
    int line;
    const char* text;
    int from;
    int found;
    MatchRecord record;
  };
  static constexpr int EndSearchSlots = 4;
  EndSearch endSearches[EndSearchSlots];
  int nextEndSearch;
  void dropIndexes();
};

}  // namespace prismel
