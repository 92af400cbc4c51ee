// Rules and blocks inside one block level: walk the line column by column from the level's
// start to its end, try the signature literal and the scheme's rules at each column, and open the
// block a block rule matched, parsing its lines down to its end.
#include "prismel/colorset/scheme.h"
#include "prismel/engine/block_cache.h"
#include "prismel/engine/color_merge.h"
#include "prismel/engine/line_parser.h"
#include "prismel/engine/rule_index.h"
#include "prismel/markup/ascii.h"

namespace prismel {

namespace {

bool signatureAt(const char* at) {
  for (int i = 0; i < SignatureLength; ++i)
    if (lowerAscii(static_cast<unsigned char>(at[i])) !=
        lowerAscii(static_cast<unsigned char>(SignatureLiteral[i])))
      return false;
  return true;
}

// The first column from c on (before limit) that is not quiet for Bit, with *prev the class of
// the byte before it. The bit is a constant of the loop, and the pointers need no index sums.
template <uint8_t Bit>
int quietEnd(const RuleIndex& index, const unsigned char* t, int c, int limit, unsigned* prev) {
  const unsigned char* p = t + c;
  const unsigned char* const end = t + limit;
  const uint8_t* const quiet = index.quiet[0];
  const uint16_t* const rowAfter = index.quietRowAfter;
  unsigned row = *prev * 256;
  for (; p < end; ++p) {
    const unsigned b = *p;
    if (!(quiet[row + b] & Bit)) break;
    row = rowAfter[b];
  }
  *prev = row / 256;
  return static_cast<int>(p - t);
}

}  // namespace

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
    if (slot >= MatchSlots) break;
    if (slot < 0 || m.starts[i] < 0 || m.ends[i] < 0 || slots[slot] == 0) continue;
    addRegionChecked(m.starts[i], m.ends[i], mergeColor(slots[slot], outer));
  }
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
  while (column < limit) {
    // A line whose budget is spent keeps the colours it has from here on (the test is made here,
    // the note of it out of line).
    if (lineWork.exhausted() && lineWorkSpent()) {
      column = limit;
      return 0;
    }
    if (quietIndex) {
      // Step over columns where the walk below would try nothing that can match. The class of
      // each byte comes from its own table, so no look-up waits for the one before.
      const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
      int c = column;
      unsigned prev = c > 0 ? RuleIndex::leftClass(t[c - 1]) : 0;
      c = visible ? quietEnd<RuleIndex::QuietVisible>(*quietIndex, t, c, limit, &prev)
                  : quietEnd<RuleIndex::QuietHidden>(*quietIndex, t, c, limit, &prev);
      column = c;
      if (column >= limit) break;
      if (quietIndex->quiet[prev][t[c]] & RuleIndex::QuietHidden) {
        // No rule and no signature can start here, only a keyword (on a window line); the
        // index is this scheme's and the column is inside the text, so it is looked up at once.
        if (visible) indexedKeywords();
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
  if (!blockStartsAtColumn(rule)) return NoRuleMatched;
  const int32_t b = mergeColor(rule->colors[0], color);
  BlockState* node = newBlockNode(rule, b);
  if (!node) return NoRuleMatched;
  BlockState* const outer = current;
  BlockState* const outerPrevious = previous;
  enterBlock(node);
  keepRegions = 1;
  column = clampColumn(startRecord.ends[0]);
  if (visible) paintBlockMatch(startRecord, rule, 1, b);
  const int endSlot = node->startMatch.count;

  const int startLine = line;
  const int found = parseBlockLines(rule, b);
  leaveBlock(node, outer, outerPrevious, line == startLine);

  if (found) {
    if (visible) paintBlockMatch(match, rule, endSlot, b);
    column = clampColumn(match.ends[0]);
  }
  if (line == startLine && column <= d) column = d + 1;
  return rule->lowPriority ? LowPriorityBlockMatched : BlockMatched;
}

int LineParser::blockStartsAtColumn(const SchemeRule* rule) {
  if (!rule->start || !rule->end) return 0;
  // Parsing recurses once per open block; a deeper block does not open.
  if (current->depth >= MaxBlockDepth) return 0;
  if (!rule->start->matchFrom(text + column, text, text + lineLength, &startRecord, -1)) return 0;
  // An empty start match inside a block that an empty start match opened at this very column
  // would open it again and again, as deep as blocks may nest.
  return !(startRecord.ends[0] <= column && current != &root && current->firstLine == line + 1 &&
           current->emptyStartColumn == column);
}

BlockState* LineParser::newBlockNode(const SchemeRule* rule, int32_t blockColor) {
  BlockState* node = allocateBlockState();
  if (!node) return nullptr;
  initBlockState(node);
  // Borrowed while the parse stays on this line; copied if it leaves it with the block open.
  node->startText = text;
  node->startLength = lineLength;
  node->ownsText = 0;
  node->startMatch = startRecord;
  if (startRecord.ends[0] <= column) node->emptyStartColumn = column;
  rule->end->setBackReference(node->startText, &node->startMatch);
  node->parent = current;
  node->depth = current->depth + 1;
  node->firstLine = line + 1;
  node->lastLine = line + 1;
  node->color = blockColor;
  node->scheme = rule->scheme;
  node->rule = rule;
  return node;
}

void LineParser::enterBlock(BlockState* node) {
  if (previous) {
    node->nextSibling = previous->nextSibling;
    previous->nextSibling = node;
  } else {
    node->nextSibling = current->firstChild;
    current->firstChild = node;
  }
  current = node;
  previous = nullptr;
}

void LineParser::paintBlockMatch(const MatchRecord& m, const SchemeRule* rule, int slotOfGroup1,
                                 int32_t blockColor) {
  addRegionChecked(m.starts[0], m.ends[0], blockColor);
  addGroupRegions(m, rule->colors, slotOfGroup1, blockColor);
}

int LineParser::parseBlockLines(const SchemeRule* rule, int32_t blockColor) {
  const Scheme* saved = scheme;
  scheme = rule->scheme;
  const int found = parseLines(rule->end, blockColor);
  scheme = saved;
  return found;
}

void LineParser::leaveBlock(BlockState* node, BlockState* outer, BlockState* outerPrevious,
                            int oneLine) {
  if (oneLine) {
    // Opened and closed on one line: no node is kept.
    if (outerPrevious)
      outerPrevious->nextSibling = node->nextSibling;
    else
      outer->firstChild = node->nextSibling;
    destroyBlockState(node);
    previous = outerPrevious;
  } else {
    node->lastLine = line;
    previous = node;
  }
  current = outer;
}

}  // namespace prismel
