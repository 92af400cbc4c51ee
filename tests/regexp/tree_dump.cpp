// Text form of a node tree for the compiler tests.
#include "tree_dump.h"

#include <cstdio>

#include "prismel/regexp/char_class.h"

using namespace prismel;

namespace {

// A blank is written as <20> although it could be printed, because dumpList separates items with
// blanks; likewise 10 becomes <0A>. Values up to 255 take five characters with the terminating
// zero, which buf holds.
std::string byteText(int v) {
  if (v > ' ' && v < 127) return std::string(1, static_cast<char>(v));
  char buf[8];
  std::snprintf(buf, sizeof buf, "<%02X>", v);
  return buf;
}

// Codes below 256 are literal bytes. Higher codes index names by their distance from ElementAny,
// so the table must stay in the order of the element codes, and a code must lie from ElementAny to
// ElementAny + 15.
std::string elementText(int code) {
  if (code < 256) return byteText(code);
  static const char* const names[] = {"<any>", "<start>", "<end>",   "\\d", "\\D", "\\w", "\\W", "\\s",
                                      "\\S", "\\u", "\\l", "\\b", "\\B", "\\c", "\\m", "\\M"};
  return names[code - ElementAny];
}

std::string operatorText(const RegexpNode* n) {
  switch (n->kind) {
    case NodeStar: return "*";
    case NodePlus: return "+";
    case NodeOptional: return "?";
    case NodeLazyStar: return "*?";
    case NodeLazyPlus: return "+?";
    case NodeLazyOptional: return "??";
    case NodeAtLeast: return "{" + std::to_string(n->number) + ",}";
    case NodeLazyAtLeast: return "{" + std::to_string(n->number) + ",}?";
    case NodeBetween:
      return "{" + std::to_string(n->number) + "," + std::to_string(n->upper) + "}";
    case NodeLazyBetween:
      return "{" + std::to_string(n->number) + "," + std::to_string(n->upper) + "}?";
    case NodeAlternative: return "|";
    case NodeBehind: return "?#" + std::to_string(n->number);
    case NodeNotBehind: return "?~" + std::to_string(n->number);
    case NodeAhead: return "?=";
    case NodeNotAhead: return "?!";
    default: return "?op";
  }
}

std::string dumpList(const RegexpNode* n);

// Writes this one node and leaves its siblings to dumpList. A kind with no case here is taken for
// an operator, so its value.node must point to an operand: a star over the byte a gives *[a].
std::string dumpNode(const RegexpNode* n) {
  switch (n->kind) {
    case NodeEmpty: return "e";
    case NodeElement: return elementText(n->value.code);
    case NodeClass: return "[" + classMembers(n->value.bitmap) + "]";
    case NodeNotClass: return "[^" + classMembers(n->value.bitmap) + "]";
    case NodeGroup: return "(" + std::to_string(n->number) + ": " + dumpList(n->value.node) + ")";
    case NodeRef: return "\\" + std::to_string(n->value.code);
    case NodeOtherRef: return "\\y" + std::to_string(n->value.code);
    default: return operatorText(n) + "[" + dumpNode(n->value.node) + "]";
  }
}

std::string dumpList(const RegexpNode* n) {
  std::string out;
  for (; n; n = n->next) {
    if (!out.empty()) out += ' ';
    out += dumpNode(n);
  }
  return out;
}

}  // namespace

// Members come out in byte order and without ranges, so a class of a to c reads abc. The counter
// is an int because an unsigned char could not reach 256 to end the loop.
std::string classMembers(const unsigned char* bitmap) {
  std::string out;
  for (int v = 0; v < 256; ++v) {
    if (bitmapHas(bitmap, static_cast<unsigned char>(v))) out += byteText(v);
  }
  return out;
}

std::string dumpTree(const Regexp& re) {
  if (!re.root) return "<none>";
  return dumpList(re.root->value.node);
}
