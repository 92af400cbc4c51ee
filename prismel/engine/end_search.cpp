// The search for the end of the block level being parsed: the end pattern tried forward from a
// column, narrowed by what the pattern's index entry knows (a literal it must contain, the bytes
// a match can begin with), and a memo of searches that the same line would repeat.
#include <cstring>
#include <string>

#include "prismel/engine/line_parser.h"
#include "prismel/engine/rule_index.h"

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

}  // namespace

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

}  // namespace prismel
