// Releasing schemes and rules: a scheme owns its rule list and its two own keyword tables.
#include "prismel/colorset/scheme.h"

#include "prismel/regexp/regexp.h"

namespace prismel {

SchemeRule::~SchemeRule() {
  delete start;
  delete end;
  delete[] schemeName;
}

Scheme::~Scheme() {
  delete[] name;
  // Iterative: a long rule list must not deepen the stack.
  SchemeRule* rule = rules;
  while (rule != nullptr) {
    SchemeRule* next = rule->next;
    delete rule;
    rule = next;
  }
  delete caseTables[0];
  delete noCaseTables[0];
}

}  // namespace prismel
