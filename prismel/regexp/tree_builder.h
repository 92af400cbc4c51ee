// Builds the node tree of a pattern from its tokens, binds the postfix operators to their
// operands, and releases trees.
#pragma once

#include <cstdint>

#include "prismel/regexp/heap_block.h"
#include "prismel/regexp/regexp.h"
#include "prismel/regexp/tokenizer.h"

namespace prismel {

// Deepest nesting of groups and operators a pattern may have. Matching recurses along the
// nesting, so a bound here keeps every match within a fixed amount of stack.
constexpr int kMaxPatternNesting = 200;

// Builds the list of root (a NodeGroup numbered 0, already counted in re.groupCount) from
// tokens[0, count) and stores its first node in root->value.node. Returns 1, or 0 on a
// malformed pattern; either way every node made is reachable from root. With offsets (the
// tokenizer's) and fault given, fault receives why a pattern was refused and where.
int buildPatternTree(Regexp& re, RegexpNode* root, const int32_t* tokens, int count,
                     const int32_t* offsets = nullptr, BodyFault* fault = nullptr);

// A fresh NodeEmpty with the given parent.
RegexpNode* newEmptyNode(RegexpNode* parent);

// Releases a node, its next chain and everything they own.
void freeNodeList(RegexpNode* node);

// Heap bytes of a node, its next chain and everything they own, as heapBlockBytes counts them.
long nodeListBytes(const RegexpNode* node);

inline bool isOperatorKind(int kind) { return kind >= 0x1001 && kind <= 0x1FFF; }

}  // namespace prismel
