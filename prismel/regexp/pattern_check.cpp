// The checker's questions about a pattern: the compiler's steps run again with their fault
// reports switched on, and a walk over the compiled tree for back-references.
#include "prismel/regexp/pattern_check.h"

#include <cstring>
#include <memory>

#include "prismel/regexp/regexp.h"
#include "prismel/regexp/tokenizer.h"
#include "prismel/regexp/tree_builder.h"

namespace prismel {

int explainPatternFault(const char* pattern, PatternFault* fault) {
  *fault = PatternFault{};
  // The real compiler decides first, so the steps below only explain a failure. A null pattern
  // stays uncompiled here and falls to the next check.
  if (Regexp(pattern).isValid()) return 0;
  if (pattern == nullptr || pattern[0] != '/') {
    *fault = PatternFault{"a pattern must begin with '/'", 1};
    return 1;
  }
  // The last '/' closes the body, so "/a/b/i" has the body "a/b". Searching from the second byte
  // keeps a lone "/" from closing itself.
  const char* closing = std::strrchr(pattern + 1, '/');
  if (closing == nullptr) {
    *fault = PatternFault{"no closing '/'", 0};
    return 1;
  }
  if (closing - (pattern + 1) > MaxPatternLength) {
    *fault = PatternFault{"the pattern is too long", MaxPatternLength + 2};
    return 1;
  }
  const unsigned char* body = reinterpret_cast<const unsigned char*>(pattern + 1);
  const int length = static_cast<int>(closing - (pattern + 1));
  int extended = std::strchr(closing + 1, 'x') != nullptr;
  auto tokens = std::make_unique<int32_t[]>(length + 1);
  auto offsets = std::make_unique<int32_t[]>(length + 1);
  BodyFault bodyFault;
  int count = 0;
  int ok = tokenizeBody(body, length, extended, tokens.get(), &count, offsets.get(), &bodyFault);
  if (ok) {
    // The root is never attached to scratch, whose destructor would otherwise free it too. It is
    // freed below whether or not the build succeeds.
    Regexp scratch;
    RegexpNode* root = newEmptyNode(nullptr);
    root->kind = NodeGroup;
    scratch.groupCount = 1;
    ok = buildPatternTree(scratch, root, tokens.get(), count, offsets.get(), &bodyFault);
    freeNodeList(root);
  }
  if (ok || bodyFault.reason == nullptr) {
    *fault = PatternFault{"malformed pattern", 0};
  } else {
    *fault = PatternFault{bodyFault.reason, bodyFault.offset >= 0 ? bodyFault.offset + 2 : 0};
  }
  return 1;
}

int shownPatternLength(const char* pattern) {
  return pattern ? static_cast<int>(strnlen(pattern, MaxShownPatternLength)) : 0;
}

const char* shownPatternTail(const char* pattern) {
  // The byte read is the terminator or the one at index 80, so exactly 80 bytes get no "...".
  return pattern && pattern[shownPatternLength(pattern)] != '\0' ? "..." : "";
}

namespace {

int highestIn(const RegexpNode* node, uint16_t kind) {
  int highest = 0;
  for (; node != nullptr; node = node->next) {
    // The kind is tested first because value is a union: code is meaningful only for references
    // and elements, node only for groups and operators.
    if (node->kind == kind && node->value.code > highest) highest = node->value.code;
    if (node->kind == NodeGroup || isOperatorKind(node->kind)) {
      const int inner = highestIn(node->value.node, kind);
      if (inner > highest) highest = inner;
    }
  }
  return highest;
}

}  // namespace

int highestGroupReference(const Regexp& expression, int otherText) {
  // A failed compilation leaves a null root, which gives 0.
  return highestIn(expression.root, otherText ? NodeOtherRef : NodeRef);
}

}  // namespace prismel
