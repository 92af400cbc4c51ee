// The core of the highlighter: inside one block level, search the level's end pattern, walk the
// line column by column and try the signature literal, the scheme's rules and its keywords.
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "prismel/colorset/keyword_table.h"
#include "prismel/colorset/scheme.h"
#include "prismel/engine/block_cache.h"
#include "prismel/engine/color_merge.h"
#include "prismel/engine/line_parser.h"
#include "prismel/engine/rule_index.h"
#include "prismel/markup/ascii.h"

namespace prismel {

namespace {

// 1 with *at = the first place at or after from where literal stands within text[0, length).
int findLiteral(const std::string& literal, const char* text, int from, int length, int* at) {
  const int n = static_cast<int>(literal.size());
  for (int p = from; p + n <= length;) {
    const void* hit = std::memchr(text + p, literal[0], static_cast<size_t>(length - n + 1 - p));
    if (!hit) return 0;
    p = static_cast<int>(static_cast<const char*>(hit) - text);
    if (std::memcmp(text + p, literal.data(), static_cast<size_t>(n)) == 0) {
      *at = p;
      return 1;
    }
    ++p;
  }
  return 0;
}

bool signatureAt(const char* at) {
  for (int i = 0; i < SignatureLength; ++i)
    if (lowerAscii(static_cast<unsigned char>(at[i])) !=
        lowerAscii(static_cast<unsigned char>(SignatureLiteral[i])))
      return false;
  return true;
}

}  // namespace

int LineParser::readLine() {
  if (line == readLineNumber) return readLineFound;
  readLineNumber = line;
  const char* t = nullptr;
  int length = 0;
  readLineFound = getLine && getLine(getLineContext, line, &t, &length) ? 1 : 0;
  if (!readLineFound) {
    lineCut = 0;
    text = nullptr;
    lineLength = 0;
    return 0;
  }
  if (!t || length < 0) {
    t = "";
    length = 0;
  }
  const int cap = maxLineLength > 0 && maxLineLength < LongestLine ? maxLineLength : LongestLine;
  lineCut = length > cap;
  if (lineCut) length = cap;
  text = t;
  lineLength = length;
  startLineWork(length);
  ++lineSerial;
  // Every rule is tried at many columns of this line: what the matcher learns about the line in
  // one try holds for the next.
  beginMatchText();
  return 1;
}

void LineParser::addRegionChecked(int start, int end, int32_t regionColor) {
  if (!regions) return;
  const int last = end & RegionEndMask;
  if (start < 0 || last < start || last > lineLength) return;
  regions->addRegion(line, start, end, regionColor);
}

void LineParser::addGroupRegions(const MatchRecord& m, const int32_t* slots, int slotOfGroup1,
                                 int32_t outer) {
  for (int i = 1; i < MatchSlots && i < m.count; ++i) {
    const int slot = slotOfGroup1 + i - 1;
    if (slot > 15) break;
    if (slot < 0 || m.starts[i] < 0 || m.ends[i] < 0 || slots[slot] == 0) continue;
    addRegionChecked(m.starts[i], m.ends[i], mergeColor(slots[slot], outer));
  }
}

int LineParser::searchEnd(Regexp* end, int from) {
  // The level's own start match feeds the end pattern's back-references; a nested block of the
  // same rule has pointed them at its own start meanwhile.
  if (current && current != &root)
    end->setBackReference(current->startText, current->startText ? &current->startMatch : nullptr);
  if (!ruleIndexing || end->anchored != 0)
    return end->matchFrom(text + from, text, text + lineLength, &match, -1);
  return searchEndIndexed(end, from);
}

inline const EndBytes& LineParser::endBytesOf(Regexp* end) {
  if (end == lastEnd) return *lastEndBytes;
  if (!indexes) indexes = new IndexCache;
  lastEnd = end;
  auto known = indexes->endBytes.find(end);
  if (known != indexes->endBytes.end()) {
    lastEndBytes = &known->second;
    return known->second;
  }
  EndBytes e;
  e.atEnd = 0;
  e.usable = searchStartBytes(*end, &e.bytes, &e.atEnd);
  e.repeats = searchRepeats(*end);
  if (!literalText(*end, &e.literal, &e.literalGroup, &e.literalOrEnd)) e.literal.clear();
  e.only = -1;
  for (unsigned b = 0; b < 256 && e.usable; ++b)
    if (e.bytes.has(b)) e.only = e.only == -1 ? static_cast<int>(b) : -2;
  lastEndBytes = &indexes->endBytes.emplace(end, e).first->second;
  return *lastEndBytes;
}

inline int LineParser::recallEndSearch(const Regexp* end, int from, int repeats, int* found) {
  for (const EndSearch& e : endSearches) {
    if (e.end != end || e.line != line || e.text != text || from < e.from) continue;
    if (!e.found) {
      *found = 0;  // what the record holds after a miss is never read
      return 1;
    }
    if (!(repeats & SearchHitRepeats) || e.record.starts[0] < from) continue;
    match = e.record;
    *found = 1;
    return 1;
  }
  return 0;
}

inline void LineParser::noteEndSearch(const Regexp* end, int from, int found) {
  // One slot per pattern, so the searches of nested levels do not push each other out.
  EndSearch* slot = nullptr;
  for (EndSearch& e : endSearches)
    if (e.end == end) slot = &e;
  if (!slot) {
    slot = &endSearches[nextEndSearch];
    nextEndSearch = (nextEndSearch + 1) % EndSearchSlots;
  }
  EndSearch& e = *slot;
  e.end = end;
  e.line = line;
  e.text = text;
  e.from = from;
  e.found = found;
  e.record = match;
}

inline int LineParser::searchLiteralEnd(const Regexp* end, const EndBytes& info, int from) {
  // Plain text: its first occurrence, and the record the matcher's search leaves.
  int pos = from;
  int found = findLiteral(info.literal, text, pos, lineLength, &pos);
  int stop = pos + static_cast<int>(info.literal.size());
  if (!found && info.literalOrEnd) {
    found = 1;
    pos = stop = lineLength;
  }
  for (int i = 0; i < MatchSlots; ++i) match.starts[i] = match.ends[i] = -1;
  match.count = end->groupCount;
  if (found) {
    for (int i = 0; i <= info.literalGroup; ++i) {
      match.starts[i] = static_cast<int16_t>(pos);
      match.ends[i] = static_cast<int16_t>(stop);
    }
  }
  return found;
}

inline int LineParser::searchEndFromStartBytes(Regexp* end, const EndBytes& info, int from) {
  // Positions whose byte cannot begin the pattern fail without touching the record, so the
  // search may begin at the first one that can (looked for at once when the set holds one byte
  // or none).
  int pos = from;
  if (pos < lineLength && info.only == -1) {
    pos = lineLength;
  } else if (pos < lineLength && info.only >= 0) {
    const void* at = std::memchr(text + pos, info.only, static_cast<size_t>(lineLength - pos));
    pos = at ? static_cast<int>(static_cast<const char*>(at) - text) : lineLength;
  } else {
    while (pos < lineLength && !info.bytes.has(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  if (pos >= lineLength && !info.atEnd) return 0;
  return end->matchFrom(text + pos, text, text + lineLength, &match, -1);
}

int LineParser::searchEndIndexed(Regexp* end, int from) {
  const EndBytes& info = endBytesOf(end);
  int found;
  if (info.repeats && recallEndSearch(end, from, info.repeats, &found)) return found;
  if (!info.literal.empty())
    found = searchLiteralEnd(end, info, from);
  else if (info.usable)
    found = searchEndFromStartBytes(end, info, from);
  else
    found = end->matchFrom(text + from, text, text + lineLength, &match, -1);
  if (info.repeats && (!found || (info.repeats & SearchHitRepeats)))
    noteEndSearch(end, from, found);
  return found;
}

int LineParser::parseLines(Regexp* end, int32_t blockColor) {
  int resume = 0;
  for (;;) {
    if (line >= endLine) return 0;
    visible = topLine <= line && line < windowEnd;
    color = blockColor;
    if (!readLine()) return 0;
    if (column > lineLength) column = lineLength;
    if (visible && !resume && !keepRegions && regions) regions->clearLine(line);
    keepRegions = 0;

    match.starts[0] = match.ends[0] = static_cast<int16_t>(lineLength);
    int found = 0;
    if (end) {
      workRule = current != &root ? current->rule : nullptr;
      found = searchEnd(end, column);
      if (!found) match.starts[0] = match.ends[0] = static_cast<int16_t>(lineLength);
    }
    int f = match.starts[0];
    if (!found && visible && end) f |= RegionContinues;
    if (visible) addRegionChecked(column, f, blockColor);

    const int r = matchLine(match.ends[0]);
    resume = r == 1;
    if (!resume && found) return 1;
    if (!resume && current != &root && current->firstLine == line + 1 && lineUnfinished()) {
      // A block opened on a line that was not read to its end (cut, or out of budget) may well
      // end in the part not read; carried on, it would paint every later line inside out. It
      // ends with the line instead, so the next line starts in the state this one started in.
      endAtLineEnd();
      return 1;
    }
    if (!resume) {
      // Blocks opened on this line and still open need a copy of it before the next line is
      // read (the line source may reuse its buffer); they share one.
      shareLineCopy(current, &root, text, lineLength);
      column = 0;
      ++line;
    }
  }
}

void LineParser::endAtLineEnd() {
  for (int i = 0; i < MatchSlots; ++i) match.starts[i] = match.ends[i] = -1;
  match.starts[0] = match.ends[0] = static_cast<int16_t>(lineLength);
  match.count = 1;
}

int LineParser::matchLine(int limit) {
  if (!scheme) {
    column = limit;
    return 0;
  }
  if (limit > lineLength) limit = lineLength;
  int behind = -1;
  if (ruleIndexing) ensureIndex();
  const RuleIndex* quietIndex = ruleIndexing ? index : nullptr;
  if (quietIndex && !visible && quietIndex->hiddenInert) {
    // Above the window only rules matter (a signature paints nothing and only hides rules).
    column = limit;
    return 0;
  }
  const uint8_t quietBit = visible ? RuleIndex::QuietVisible : RuleIndex::QuietHidden;
  while (column < limit) {
    // A line whose budget is spent keeps the colours it has from here on.
    if (lineWorkSpent()) {
      column = limit;
      return 0;
    }
    if (quietIndex) {
      // Step over columns where the walk below would try nothing that can match. The class of
      // each byte comes from its own table, so no look-up waits for the one before.
      const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
      int c = column;
      unsigned prev = c > 0 ? RuleIndex::leftClass(t[c - 1]) : 0;
      while (c < limit && (quietIndex->quiet[prev][t[c]] & quietBit)) {
        prev = RuleIndex::leftClass(t[c]);
        ++c;
      }
      column = c;
      if (column >= limit) break;
      if (quietIndex->quiet[prev][t[c]] & RuleIndex::QuietHidden) {
        // No rule and no signature can start here, only a keyword (on a window line).
        if (visible) matchKeywords();
        ++column;
        continue;
      }
    }
    if (column + SignatureLength <= lineLength && signatureAt(text + column)) {
      if (visible) {
        const uint32_t back =
            color == -1 ? 0xFFFF0000u : static_cast<uint32_t>(color) & 0xFFFF0000u;
        addRegionChecked(column, column + SignatureLength, static_cast<int32_t>(back | 4u));
      }
      column += SignatureLength;
      continue;
    }
    const int d = column;
    const int r = matchRules();
    if (r == BlockMatched || r == LowPriorityBlockMatched) return 1;
    if (r == RegexpMatched) {
      // The match covers the start of the level's end match: that end is not real, search again
      // behind the match.
      // (An empty match covers nothing, though it still uses up its column.)
      if (d <= match.starts[0] && match.starts[0] < ruleMatchEnd) behind = column + 1;
    } else if (r == NoRuleMatched && visible) {
      matchKeywords();
    }
    ++column;
  }
  if (behind >= 0) {
    column = behind;
    return 1;
  }
  return 0;
}

int LineParser::matchRules() {
  if (!scheme || column >= lineLength) return NoRuleMatched;
  if (ruleIndexing) {
    ensureIndex();
    if (index) return indexedRules();
  }
  return walkRules();
}

int LineParser::indexedRules() {
  RuleIndex::Context context = RuleIndex::AtLineStart;
  if (column > 0)
    context =
        RuleIndex::leftClass(static_cast<unsigned char>(text[column - 1])) != RuleIndex::LeftOther
            ? RuleIndex::AfterWord
            : RuleIndex::AfterOther;
  const uint32_t* it;
  const uint32_t* stop;
  index->candidates(context, static_cast<unsigned char>(text[column]), &it, &stop);
  for (; it != stop; ++it) {
    const RuleIndex::Candidate& candidate = index->rule(*it);
    if (!candidate.mayMatch(text, column, lineLength, lineSerial)) continue;
    if (const int r = tryRule(candidate.rule)) return r;
  }
  return NoRuleMatched;
}

int LineParser::walkRules() {
  return walkSchemeRules(scheme->rules, [this](const SchemeRule* rule) { return tryRule(rule); });
}

int LineParser::tryRule(const SchemeRule* rule) {
  if (lineWork.exhausted()) return NoRuleMatched;
  ++lineWork.spent;
  workRule = rule;
  const int d = column;
  if (rule->kind == RuleBlock) return openBlock(rule, d);
  if (rule->kind != RuleRegexp || !rule->start) return NoRuleMatched;
  if (!rule->start->matchFrom(text + column, text, text + lineLength, &startRecord, -1))
    return NoRuleMatched;
  int matchEnd;
  if (!rule->end) {
    if (visible) addGroupRegions(startRecord, rule->colors, 0, color);
    matchEnd = startRecord.ends[0];
  } else {
    rule->end->setBackReference(text, &startRecord);
    const int from = clampColumn(startRecord.ends[0]);
    if (!rule->end->matchFrom(text + from, text, text + lineLength, &endRecord, -1))
      return NoRuleMatched;
    if (visible) {
      addRegionChecked(startRecord.starts[0], endRecord.ends[0],
                       mergeColor(rule->colors[0], color));
      addGroupRegions(startRecord, rule->colors, 1, color);
      addGroupRegions(endRecord, rule->colors, startRecord.count, color);
    }
    matchEnd = endRecord.ends[0];
  }
  // An empty match (or one that "\m"/"\M" moved back) still uses up its column; otherwise the
  // same rule would match there again and again.
  matchEnd = clampColumn(matchEnd);
  ruleMatchEnd = matchEnd;
  if (matchEnd <= d) matchEnd = d + 1;
  column = matchEnd - 1;
  return rule->lowPriority ? LowPriorityRegexpMatched : RegexpMatched;
}

int LineParser::openBlock(const SchemeRule* rule, int d) {
  if (!rule->start || !rule->end) return NoRuleMatched;
  // Parsing recurses once per open block; a deeper block does not open.
  if (current->depth >= MaxBlockDepth) return NoRuleMatched;
  if (!rule->start->matchFrom(text + column, text, text + lineLength, &startRecord, -1))
    return NoRuleMatched;
  // An empty start match inside a block that an empty start match opened at this very column
  // would open it again and again, as deep as blocks may nest.
  const bool emptyStart = startRecord.ends[0] <= column;
  if (emptyStart && current != &root && current->firstLine == line + 1 &&
      current->emptyStartColumn == column)
    return NoRuleMatched;

  BlockState* node = new (std::nothrow) BlockState;
  if (!node) return NoRuleMatched;
  initBlockState(node);
  // Borrowed while the parse stays on this line; copied if it leaves it with the block open.
  node->startText = text;
  node->startLength = lineLength;
  node->ownsText = 0;
  node->startMatch = startRecord;
  if (emptyStart) node->emptyStartColumn = column;
  rule->end->setBackReference(node->startText, &node->startMatch);

  keepRegions = 1;
  column = clampColumn(startRecord.ends[0]);
  const int32_t b = mergeColor(rule->colors[0], color);

  BlockState* outer = current;
  BlockState* outerPrevious = previous;
  node->parent = outer;
  node->depth = outer->depth + 1;
  node->firstLine = line + 1;
  node->lastLine = line + 1;
  node->color = b;
  node->scheme = rule->scheme;
  node->rule = rule;
  if (outerPrevious) {
    node->nextSibling = outerPrevious->nextSibling;
    outerPrevious->nextSibling = node;
  } else {
    node->nextSibling = outer->firstChild;
    outer->firstChild = node;
  }
  current = node;
  previous = nullptr;

  if (visible) {
    addRegionChecked(startRecord.starts[0], startRecord.ends[0], b);
    addGroupRegions(startRecord, rule->colors, 1, b);
  }
  const int endSlot = node->startMatch.count;

  const Scheme* saved = scheme;
  scheme = rule->scheme;
  const int startLine = line;
  const int found = parseLines(rule->end, b);
  scheme = saved;

  if (line == startLine) {
    // Opened and closed on one line: no node is kept.
    if (outerPrevious)
      outerPrevious->nextSibling = node->nextSibling;
    else
      outer->firstChild = node->nextSibling;
    destroyBlockState(node);
    current = outer;
    previous = outerPrevious;
  } else {
    node->lastLine = line;
    previous = node;
    current = outer;
  }

  if (found) {
    if (visible) {
      addRegionChecked(match.starts[0], match.ends[0], b);
      addGroupRegions(match, rule->colors, endSlot, b);
    }
    column = clampColumn(match.ends[0]);
  }
  if (line == startLine && column <= d) column = d + 1;
  return rule->lowPriority ? LowPriorityBlockMatched : BlockMatched;
}

namespace {

// The entries of one keyword table that may match at a column whose byte is raw.
struct KeywordRange {
  unsigned char ch;  // raw, folded to lower case unless the table compares with case
  int first;
  int last;
};

// 1 with the range of table's entries for raw (clamped to the table), 0 when it has none there.
int keywordRange(const KeywordTable* table, bool exact, unsigned char raw, KeywordRange* range) {
  if (!table || table->count <= 0 || !table->entries) return 0;
  const unsigned char ch = exact ? raw : lowerAscii(raw);
  const int first = table->firstIndex[ch];
  int last = table->lastIndex[ch];
  if (first < 0 || last < first) return 0;
  if (last >= table->count) last = table->count - 1;
  *range = KeywordRange{ch, first, last};
  return 1;
}

// Length of the run of keyword word characters at column, counted up to MaxKeywordLength + 1.
int wordLengthAt(const char* text, int column, int lineLength) {
  int length = 0;
  while (column + length < lineLength && length <= MaxKeywordLength &&
         isWordish(static_cast<unsigned char>(text[column + length])))
    ++length;
  return length;
}

}  // namespace

// The entry scan of one table at column: 1 when it coloured a keyword (column moved), else 0.
static int scanTable(const KeywordTable* table, const char* text, int lineLength, int* column,
                     const KeywordRange& range, bool exact, LineParser* parser, int32_t outer) {
  const int at = *column;
  parser->lineWork.spent += range.last - range.first + 1;
  for (int e = range.first; e <= range.last; ++e) {
    const KeywordEntry& entry = table->entries[e];
    const int length = entry.length;
    if (length <= 0 || length > MaxKeywordLength || length > lineLength - at) continue;
    const char* p = text + at;
    bool same = true;
    for (int i = 0; i < length && same; ++i) {
      const unsigned char a = static_cast<unsigned char>(p[i]);
      const unsigned char k = static_cast<unsigned char>(entry.text[i]);
      same = exact ? a == k : lowerAscii(a) == lowerAscii(k);
    }
    if (!same) continue;
    if (!entry.isSymbol) {
      const bool before = at > 0 && isWordish(static_cast<unsigned char>(text[at - 1]));
      const bool after =
          at + length < lineLength && isWordish(static_cast<unsigned char>(p[length]));
      if (before || after) return 0;  // this table gives up; the next one is tried
    }
    parser->colourKeyword(at, length, mergeColor(entry.color, outer));
    return 1;
  }
  return 0;
}

void LineParser::colourKeyword(int at, int length, int32_t keywordColor) {
  addRegionChecked(at, at + length, keywordColor);
  column = at + length - 1;
}

void LineParser::matchKeywords() {
  if (!scheme || !text || column >= lineLength) return;
  if (ruleIndexing) {
    ensureIndex();
    if (index) {
      indexedKeywords();
      return;
    }
  }
  walkKeywords();
}

void LineParser::indexedKeywords() {
  const unsigned char raw = static_cast<unsigned char>(text[column]);
  if (!index->keywordBytes.has(raw)) return;
  // Inside a word only symbols can match: a word entry would fail its boundary check.
  const bool afterWord = column > 0 && isWordish(static_cast<unsigned char>(text[column - 1]));
  if (afterWord && !index->symbolBytes.has(raw)) return;
  int wordLength = -1;  // of the word at column, measured on first need
  if (index->wordBytes.has(raw)) {
    // Only words of tables with case here: after a word character every table gives up.
    if (afterWord) return;
    wordLength = wordLengthAt(text, column, lineLength);
    if (wordLength > MaxKeywordLength) return;
    const RuleIndex::FirstWord* found =
        index->firstWords.find(std::string_view(text + column, static_cast<size_t>(wordLength)));
    if (!found) return;
    colourKeyword(column, wordLength, mergeColor(found->table->entries[found->entry].color, color));
    return;
  }
  char lowered[MaxKeywordLength + 1];
  for (const auto& lookup : index->keywordLookups) {
    const KeywordTable* table = lookup->table;
    const bool exact = lookup->exact != 0;
    KeywordRange range;
    if (!keywordRange(table, exact, raw, &range)) continue;
    if (lookup->pure.has(range.ch)) {
      // Only words here: after a word character every match gives the table up.
      if (afterWord) continue;
      if (wordLength < 0) wordLength = wordLengthAt(text, column, lineLength);
      if (wordLength > MaxKeywordLength) continue;
      std::string_view word(text + column, static_cast<size_t>(wordLength));
      if (!exact) {
        for (int i = 0; i < wordLength; ++i)
          lowered[i] = static_cast<char>(lowerAscii(static_cast<unsigned char>(text[column + i])));
        word = std::string_view(lowered, static_cast<size_t>(wordLength));
      }
      const int* found = lookup->words.find(word);
      if (!found) continue;
      const int e = *found;
      if (e >= range.first && e <= range.last) {
        colourKeyword(column, wordLength, mergeColor(table->entries[e].color, color));
        return;
      }
      // The word belongs to another byte's range (a damaged index): scan as written.
    }
    if (scanTable(table, text, lineLength, &column, range, exact, this, color)) return;
  }
}

void LineParser::walkKeywords() {
  const unsigned char raw = static_cast<unsigned char>(text[column]);
  int tables = scheme->tableCount;
  if (tables > MaxTableSlots) tables = MaxTableSlots;
  for (int pass = 0; pass < 2; ++pass) {
    for (int t = 0; t < tables; ++t) {
      const KeywordTable* table = pass == 0 ? scheme->noCaseTables[t] : scheme->caseTables[t];
      const bool exact = table && table->matchCase != 0;
      KeywordRange range;
      if (!keywordRange(table, exact, raw, &range)) continue;
      if (scanTable(table, text, lineLength, &column, range, exact, this, color)) return;
    }
  }
}

}  // namespace prismel
