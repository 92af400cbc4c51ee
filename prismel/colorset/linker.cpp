// Linking: scheme names of types, blocks and includes become pointers, and the keyword tables
// of included schemes are flattened into the including scheme's slots.
#include "prismel/colorset/color_set.h"
#include "prismel/colorset/names.h"
#include "prismel/regexp/regexp.h"

namespace prismel {

namespace {

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

int ColorSet::link() {
  for (FileType* type = types; type != nullptr; type = type->next) {
    type->scheme = nullptr;
    if (type->schemeName == nullptr) continue;
    sourceFile = type->sourceFile;
    readingElement(type->element);
    type->scheme = findScheme(type->schemeName, nullptr);
    if (type->scheme == nullptr)
      logMessage("error linking type '%s' with scheme '%s'\n", orEmpty(type->description),
                 type->schemeName);
  }
  // In list order, so that an included scheme (always earlier) already holds its own flattened
  // slots when they are copied.
  for (Scheme* s = schemes; s != nullptr && s->name != nullptr; s = s->next) {
    int n = 1;
    for (SchemeRule* rule = s->rules; rule != nullptr; rule = rule->next) {
      sourceFile = rule->sourceFile;
      sourceLine = rule->sourceLine;
      if (rule->kind == RuleBlock && rule->schemeName != nullptr) {
        rule->scheme = findScheme(rule->schemeName, nullptr);
        if (rule->scheme == nullptr) {
          logMessage("scheme '%s' not found during linking into scheme '%s'\n", rule->schemeName,
                     s->name);
          // Disabled for good: a later link that finds the scheme does not revive it.
          delete rule->start;
          rule->start = nullptr;
        }
      } else if (rule->kind == RuleInclude) {
        rule->includedRules = nullptr;
        Scheme* t = findScheme(rule->schemeName, s);
        // An include whose slots no longer fit is refused whole, like a missing one.
        if (t == nullptr || n + t->tableCount > MaxTableSlots) {
          logMessage("cannot include scheme '%s' into scheme '%s'\n", orEmpty(rule->schemeName),
                     s->name);
          continue;
        }
        for (int k = 0; k < t->tableCount; ++k) {
          s->caseTables[n + k] = t->caseTables[k];
          s->noCaseTables[n + k] = t->noCaseTables[k];
        }
        n += t->tableCount;
        rule->includedRules = t->rules;
      }
    }
    // Slots beyond the count may hold what an earlier run copied; they are not in use.
    for (int k = n; k < MaxTableSlots; ++k) {
      s->caseTables[k] = nullptr;
      s->noCaseTables[k] = nullptr;
    }
    s->tableCount = n;
  }
  ++linkCount;
  return 1;
}

}  // namespace prismel
