// The parser's life and one refresh: find the block open at the restart line, cut the cache
// there, parse down to the window's end and climb out of the blocks still open.
#include "prismel/engine/line_parser.h"

#include <new>

#include "prismel/colorset/file_type.h"
#include "prismel/colorset/scheme.h"
#include "prismel/engine/block_cache.h"
#include "prismel/engine/color_merge.h"
#include "prismel/engine/rule_index.h"

namespace prismel {

LineParser::LineParser()
    : type(nullptr),
      scheme(nullptr),
      regions(nullptr),
      current(nullptr),
      previous(nullptr),
      visible(0),
      color(-1),
      column(0),
      line(0),
      topLine(0),
      windowEnd(0),
      endLine(0),
      lineLength(0),
      text(nullptr),
      keepRegions(0),
      getLine(nullptr),
      getLineContext(nullptr),
      maxLineLength(LongestLine),
      lineCut(0),
      ruleMatchEnd(0),
      ruleIndexing(1),
      readLineNumber(-1),
      readLineFound(0),
      lineSerial(0),
      indexedScheme(nullptr),
      index(nullptr),
      indexes(nullptr),
      finger(nullptr),
      linkCounter(nullptr),
      indexedLinkCount(0) {
  workRule = nullptr;
  lineWorkNoted = 0;
  lineWork.limit = lineWorkBudget(0, workScale);
  initBlockState(&root);
  root.firstLine = 0;
  root.lastLine = RootLastLine;
  current = &root;
  for (int i = 0; i < MatchSlots; ++i) match.starts[i] = match.ends[i] = -1;
  match.count = 0;
  startRecord = match;
  endRecord = match;
  for (EndSearch& e : endSearches) e.end = nullptr;
  nextEndSearch = 0;
}

LineParser::~LineParser() {
  delete regions;
  releaseBlockChildren(&root);
  delete indexes;
}

RegionTable* LineParser::createRegionTable(int lineCount) {
  delete regions;
  regions = new (std::nothrow) RegionTable(lineCount, 0);
  return regions;
}

void LineParser::setLineSource(LineSource source, void* context) {
  getLine = source;
  getLineContext = context;
}

void LineParser::bindType(const FileType* fileType) {
  type = fileType;
  scheme = fileType ? fileType->scheme : nullptr;
  releaseBlockChildren(&root);
  finger = nullptr;
  root.scheme = scheme;
  current = &root;
  previous = nullptr;
  dropIndexes();
}

void LineParser::dropIndexes() {
  for (EndSearch& e : endSearches) e.end = nullptr;
  indexedScheme = nullptr;
  index = nullptr;
  delete indexes;
  indexes = nullptr;
  lastEnd = nullptr;
  lastEndBytes = nullptr;
}

void LineParser::setLinkCounter(const int32_t* counter) {
  linkCounter = counter;
  dropIndexes();
  if (counter) indexedLinkCount = *counter;
}

void LineParser::setRuleIndexing(int on) {
  ruleIndexing = on ? 1 : 0;
  dropIndexes();
}

void LineParser::switchIndex() {
  indexedScheme = scheme;
  index = nullptr;
  if (!scheme) return;
  if (!indexes) indexes = new IndexCache;
  for (int i = 0; i < IndexCache::RecentCount; ++i) {
    if (indexes->recentScheme[i] == scheme) {
      index = indexes->recentIndex[i];
      return;
    }
  }
  std::unique_ptr<RuleIndex>& slot = indexes->byScheme[scheme];
  if (!slot) slot = std::make_unique<RuleIndex>(scheme);
  if (slot->complete) index = slot.get();
  const int k = indexes->nextRecent;
  indexes->recentScheme[k] = scheme;
  indexes->recentIndex[k] = index;
  indexes->nextRecent = (k + 1) % IndexCache::RecentCount;
}

int LineParser::parseWindow(int from, int top, int height, int count) {
  beginWindow(from, top, height, count);
  // Every match call of this parse is charged to the line being parsed.
  MatchWork* const outerAccount = chargeMatchWorkTo(&lineWork);
  takeFreshSchemes();
  restartInCachedBlock();
  parseOutToRoot();
  chargeMatchWorkTo(outerAccount);
  endWindow();
  return 1;
}

void LineParser::beginWindow(int from, int top, int height, int count) {
  if (from < 0) from = 0;
  if (height < 0) height = 0;
  if (count < 0) count = 0;
  visible = 0;
  if (regions) regions->setFirstLine(top);
  column = 0;
  line = from;
  topLine = top;
  const long long last = static_cast<long long>(from) + count;
  endLine = last > RootLastLine ? RootLastLine : static_cast<int>(last);
  const long long bottom = static_cast<long long>(top) + height;
  windowEnd = bottom < endLine ? static_cast<int>(bottom) : endLine;
  keepRegions = 0;
  readLineNumber = -1;
  for (EndSearch& e : endSearches) e.end = nullptr;
  startLineWork(0);
}

void LineParser::takeFreshSchemes() {
  // The start scheme may have been linked after the type was bound (the colour set relinks on
  // every load), so take it afresh.
  if (type) root.scheme = type->scheme;
  if (linkCounter && *linkCounter != indexedLinkCount) {
    dropIndexes();
    indexedLinkCount = *linkCounter;
  }
}

void LineParser::restartInCachedBlock() {
  // Nodes before the finger start at or before it, so starting there finds the same node.
  BlockState* first = root.firstChild;
  if (finger && finger->firstLine <= line) first = finger;
  BlockState* found = findBlockState(first, line, &previous);
  current = found ? found : &root;
  if (found) {
    finger = found;
    while (finger->parent != &root) finger = finger->parent;
  } else {
    finger = previous;  // the pruning below keeps it; null when every top-level node goes
  }
}

void LineParser::parseOutToRoot() {
  for (;;) {
    if (previous)
      pruneAfter(previous);
    else
      releaseBlockChildren(current);

    Regexp* end = nullptr;
    if (current != &root && current->rule) end = current->rule->end;
    scheme = current->scheme;
    const int foundEnd = parseLines(end, current != &root ? current->color : -1);
    if (current != &root) closeRestartedLevel(foundEnd);
    previous = current;
    current = current->parent;
    if (!current) break;
  }
}

void LineParser::closeRestartedLevel(int foundEnd) {
  current->lastLine = line;
  // Behind the end match the enclosing level goes on, whether or not the line is visible.
  if (!foundEnd || line >= endLine) return;
  keepRegions = 1;
  const int matchEnd = match.ends[0];
  if (visible) {
    const int32_t b = mergeColor(current->rule->colors[0], current->color);
    addRegionChecked(match.starts[0], matchEnd, b);
    addGroupRegions(match, current->rule->colors, current->startMatch.count, current->color);
  }
  column = clampColumn(matchEnd);
}

void LineParser::endWindow() {
  endMatchText();
  startLineWork(0);
  current = &root;
  previous = nullptr;
  scheme = root.scheme;
  readLineNumber = -1;
  text = nullptr;
  lineLength = 0;
}

int LineParser::dropBlocksEndingBefore(int line) {
  // The finger may be among them; the next restart searches from the top list's head.
  finger = nullptr;
  return prismel::dropBlocksEndingBefore(&root, line);
}

void LineParser::startLineWork(int nextLength) {
  LineWorkRecord& r = workRecord;
  if (lineWork.spent * r.busiestLimit > r.busiestSpent * lineWork.limit) {
    r.busiestSpent = lineWork.spent;
    r.busiestLimit = lineWork.limit;
  }
  lineWork.spent = 0;
  lineWork.limit = lineWorkBudget(nextLength, workScale);
  lineWorkNoted = 0;
}

int LineParser::lineWorkSpent() {
  if (!lineWork.exhausted()) return 0;
  if (!lineWorkNoted) {
    lineWorkNoted = 1;
    if (workRecord.exhaustedLines++ == 0) {
      workRecord.firstExhaustedLine = line;
      workRecord.exhaustingRule = workRule;
    }
  }
  return 1;
}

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

}  // namespace prismel
