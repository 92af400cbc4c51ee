// Schemes and their rules: one syntax as an ordered rule list plus keyword tables. The engine
// reads these fields directly and never changes them.
#pragma once

#include <cstdint>

#include "prismel/colorset/color_value.h"
#include "prismel/colorset/keyword_table.h"
#include "prismel/regexp/regexp.h"

namespace prismel {

class Scheme;

// Keyword-table slots per scheme: its own plus those flattened in from included schemes. An
// include whose slots no longer fit is refused like a missing one ("cannot include scheme"):
// it inherits no table and enters no rules; the scheme's other includes are unaffected.
constexpr int MaxTableSlots = 64;

enum RuleKind : uint8_t {
  RuleNone = 0,  // the empty trailing rule of every list
  RuleRegexp = 1,
  RuleBlock = 2,
  RuleInclude = 3,
};

class SchemeRule {
 public:
  uint8_t kind = RuleNone;             // a RuleKind
  Regexp* start = nullptr;             // owned; tried at a position only; null for includes and
                                       // for blocks whose scheme linking could not find
  Regexp* end = nullptr;               // owned or null; searches forward
  int32_t lowPriority = 0;             // prior="low"
  Scheme* scheme = nullptr;            // block: the inner scheme, set by linking; borrowed
  char* schemeName = nullptr;          // block or include: the scheme attribute; owned
  ColorValue colors[MatchSlots] = {};  // color0 to colorf: one per match slot
  SchemeRule* next = nullptr;
  SchemeRule* includedRules = nullptr;  // include: first rule of the included scheme; borrowed
  const char* sourceFile = nullptr;     // where the rule was written, for linking messages;
  int32_t sourceLine = 0;               // the file name is interned by the set

  SchemeRule() = default;
  ~SchemeRule();  // frees start, end and schemeName (not the rest of the list)
  SchemeRule(const SchemeRule&) = delete;
  SchemeRule& operator=(const SchemeRule&) = delete;
};

class Scheme {
 public:
  char* name = nullptr;         // owned; null only in the empty trailing scheme
  SchemeRule* rules = nullptr;  // owned list, ends with a RuleNone rule
  // Slot 0 is the scheme's own table (owned); slots 1 .. tableCount-1 are borrowed from
  // included schemes. Slot k of both arrays comes from the same scheme.
  KeywordTable* caseTables[MaxTableSlots] = {};
  KeywordTable* noCaseTables[MaxTableSlots] = {};
  int32_t tableCount = 0;
  Scheme* next = nullptr;

  Scheme() = default;
  ~Scheme();  // frees name, the rule list and the two own tables
  Scheme(const Scheme&) = delete;
  Scheme& operator=(const Scheme&) = delete;
};

}  // namespace prismel
