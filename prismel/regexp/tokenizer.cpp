// The tokenizer of the pattern dialect: one forward pass over the body that keeps only how
// many groups are open and whether a class or a brace is open, since that is all the checks
// of the dialect need.
#include "prismel/regexp/tokenizer.h"

#include <algorithm>

#include "prismel/regexp/regexp.h"

namespace prismel {
namespace {

bool isDecimal(unsigned char c) { return c >= '0' && c <= '9'; }

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A group number after "\" or "\y": one digit, or "1" and a second digit for 10 to 19.
// Returns the number of digits used.
int readGroupNumber(const unsigned char* body, int length, int at, int* number) {
  int n = body[at] - '0';
  if (n == 1 && at + 1 < length && isDecimal(body[at + 1])) {
    *number = 10 + (body[at + 1] - '0');
    return 2;
  }
  *number = n;
  return 1;
}

// The escape at body[at] (a backslash); returns the bytes consumed. The closing delimiter
// stands after the body, so a trailing backslash escapes that "/": what reads further bytes
// (a hexadecimal code, a group number) needs the escaped byte to be inside the body.
int readEscape(const unsigned char* body, int length, int at, int32_t* token) {
  const unsigned char c = body[at + 1];
  const bool inBody = at + 1 < length;
  switch (c) {
    case 'd': *token = ElementDigit; return 2;
    case 'D': *token = ElementNotDigit; return 2;
    case 'w': *token = ElementWord; return 2;
    case 'W': *token = ElementNotWord; return 2;
    case 's': *token = ElementSpace; return 2;
    case 'S': *token = ElementNotSpace; return 2;
    case 'u': *token = ElementUpper; return 2;
    case 'l': *token = ElementLower; return 2;
    case 'b': *token = ElementWordStart; return 2;
    case 'B': *token = ElementWordEnd; return 2;
    case 'c': *token = ElementNoWordBefore; return 2;
    case 'm': *token = ElementMarkStart; return 2;
    case 'M': *token = ElementMarkEnd; return 2;
    case 't': *token = 9; return 2;
    case 'n': *token = 10; return 2;
    case 'r': *token = 13; return 2;
    case 'x':
      // Not two hexadecimal digits: "\x" is the letter, like any other unknown escape.
      if (inBody && at + 3 < length && hexValue(body[at + 2]) >= 0 && hexValue(body[at + 3]) >= 0) {
        *token = hexValue(body[at + 2]) * 16 + hexValue(body[at + 3]);
        return 4;
      }
      break;
    case 'y':
      if (inBody && at + 2 < length && isDecimal(body[at + 2])) {
        int number = 0;
        const int digits = readGroupNumber(body, length, at + 2, &number);
        *token = TokenOtherRef + number;
        return 2 + digits;
      }
      break;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      if (inBody) {
        int number = 0;
        const int digits = readGroupNumber(body, length, at + 1, &number);
        *token = TokenRef + number;
        return 1 + digits;
      }
      break;
    default: break;
  }
  *token = c;
  return 2;
}

// What is open while the body is scanned, and where it was opened, for the fault report. Groups
// nested past the stack keep the offset of the deepest one recorded.
struct OpenBrackets {
  static constexpr int kTrackedGroups = 64;
  int groups = 0;
  int groupOpens[kTrackedGroups] = {};
  bool inClass = false;
  bool inBrace = false;
  int classOpen = 0;
  int braceOpen = 0;
};

// Sets *fault (when given) and returns -1, the result of a token that makes the body malformed.
int refuse(BodyFault* fault, const char* reason, int offset) {
  if (fault) *fault = BodyFault{reason, offset};
  return -1;
}

// A byte inside a class: only "]" (which closes it) and "-" (a range) are special there.
int readClassByte(unsigned char c, OpenBrackets* open, int32_t* token) {
  if (c == ']') {
    *token = TokenClassClose;
    open->inClass = false;
  } else if (c == '-') {
    *token = TokenRange;
  } else {
    *token = c;
  }
  return 1;
}

// The operators of two or three bytes outside a class: "*?", "+?", "??", "?#N", "?~N", "?=" and
// "?!". Returns the bytes taken, 0 when none starts at body[at].
int readLongOperator(const unsigned char* body, int length, int at, int32_t* token) {
  const unsigned char c = body[at];
  const unsigned char next = at + 1 < length ? body[at + 1] : 0;
  if ((c == '*' || c == '+' || c == '?') && next == '?') {
    *token = c == '*' ? NodeLazyStar : c == '+' ? NodeLazyPlus : NodeLazyOptional;
    return 2;
  }
  if (c == '?' && (next == '#' || next == '~') && at + 2 < length && isDecimal(body[at + 2])) {
    *token = (next == '#' ? TokenBehind : TokenNotBehind) + (body[at + 2] - '0');
    return 3;
  }
  if (c == '?' && (next == '=' || next == '!')) {
    *token = next == '=' ? NodeAhead : NodeNotAhead;
    return 2;
  }
  return 0;
}

// A bracket outside a class: "(", ")", "[", "[^", "{", "}", "}?", and "]", which is a fault
// there. Returns the bytes taken, 0 when body[at] is no bracket, -1 (with *fault) when the bracket
// is not allowed where it stands: nothing opens inside a brace, and only what is open closes.
int readBracket(const unsigned char* body, int length, int at, OpenBrackets* open, int32_t* token,
                BodyFault* fault) {
  const unsigned char c = body[at];
  const unsigned char next = at + 1 < length ? body[at + 1] : 0;
  switch (c) {
    case ']': return refuse(fault, "']' without its '['", at);
    case '[':
      if (open->inBrace) return refuse(fault, "'[' inside a '{...}' count", at);
      open->inClass = true;
      open->classOpen = at;
      *token = next == '^' ? TokenNotClassOpen : TokenClassOpen;
      return next == '^' ? 2 : 1;
    case '(':
      if (open->inBrace) return refuse(fault, "'(' inside a '{...}' count", at);
      if (open->groups < OpenBrackets::kTrackedGroups) open->groupOpens[open->groups] = at;
      ++open->groups;
      *token = TokenGroupOpen;
      return 1;
    case ')':
      if (open->inBrace) return refuse(fault, "')' inside a '{...}' count", at);
      if (open->groups == 0) return refuse(fault, "')' without its '('", at);
      --open->groups;
      *token = TokenGroupClose;
      return 1;
    case '{':
      if (open->inBrace) return refuse(fault, "'{' inside a '{...}' count", at);
      open->inBrace = true;
      open->braceOpen = at;
      *token = TokenBraceOpen;
      return 1;
    case '}':
      if (!open->inBrace) return refuse(fault, "'}' without its '{'", at);
      open->inBrace = false;
      *token = next == '?' ? TokenLazyBraceClose : TokenBraceClose;
      return next == '?' ? 2 : 1;
    default: return 0;
  }
}

// A byte outside a class that is no bracket or longer operator: an element or operator of one
// byte, or else the character itself ("-" included).
int32_t oneByteToken(unsigned char c) {
  switch (c) {
    case '^': return ElementTextStart;
    case '$': return ElementTextEnd;
    case '.': return ElementAny;
    case '*': return NodeStar;
    case '+': return NodePlus;
    case '?': return NodeOptional;
    case '|': return NodeAlternative;
    default: return c;
  }
}

// The token at body[at]: an escape, a byte of an open class, or what it is outside a class.
// Returns the bytes taken, or -1 (with *fault) where the body is malformed.
int readToken(const unsigned char* body, int length, int at, OpenBrackets* open, int32_t* token,
              BodyFault* fault) {
  if (body[at] == '\\') return readEscape(body, length, at, token);
  if (open->inClass) return readClassByte(body[at], open, token);
  int used = readLongOperator(body, length, at, token);
  if (used == 0) used = readBracket(body, length, at, open, token, fault);
  if (used == 0) {
    *token = oneByteToken(body[at]);
    used = 1;
  }
  return used;
}

// At the end of the body nothing may be open: why it is malformed, with the offset of the class,
// brace or innermost recorded group left open in *at; null when all is closed.
const char* leftOpen(const OpenBrackets& open, int* at) {
  if (open.inClass) {
    *at = open.classOpen;
    return "unbalanced '['";
  }
  if (open.inBrace) {
    *at = open.braceOpen;
    return "unbalanced '{'";
  }
  if (open.groups == 0) return nullptr;
  *at = open.groupOpens[std::min(open.groups, OpenBrackets::kTrackedGroups) - 1];
  return "unbalanced '('";
}

}  // namespace

int tokenizeBody(const unsigned char* body, int length, int extended, int32_t* tokens, int* count,
                 int32_t* offsets, BodyFault* fault) {
  OpenBrackets open;
  int n = 0;
  for (int i = 0; i < length;) {
    if (extended && body[i] == ' ') {  // the spaces of an "x" pattern give no token
      ++i;
      continue;
    }
    if (offsets) offsets[n] = i;
    const int used = readToken(body, length, i, &open, &tokens[n], fault);
    if (used < 0) return 0;
    ++n;
    i += used;
  }
  int at = 0;
  if (const char* reason = leftOpen(open, &at)) {
    refuse(fault, reason, at);
    return 0;
  }
  *count = n;
  return 1;
}

}  // namespace prismel
