// The tokenizer of the pattern dialect: one forward pass over the body that keeps only how
// many groups are open and whether a class or a brace is open, since that is all the checks
// of the dialect need.
#include "prismel/regexp/tokenizer.h"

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

}  // namespace

int tokenizeBody(const unsigned char* body, int length, int extended, int32_t* tokens, int* count,
                 int32_t* offsets, BodyFault* fault) {
  auto refuse = [fault](const char* reason, int offset) {
    if (fault) *fault = BodyFault{reason, offset};
    return 0;
  };
  int openGroups = 0;
  // Where the open groups, class and brace began, for the fault report; groups nested past
  // the stack keep the offset of the deepest one recorded.
  constexpr int kTrackedGroups = 64;
  int groupOpens[kTrackedGroups] = {};
  int classOpen = 0, braceOpen = 0;
  bool inClass = false;
  bool inBrace = false;
  int n = 0;
  int i = 0;
  while (i < length) {
    const unsigned char c = body[i];
    const unsigned char next = i + 1 < length ? body[i + 1] : 0;
    if (extended && c == ' ') {
      ++i;
      continue;
    }
    if (offsets) offsets[n] = i;
    if (c == '\\') {
      i += readEscape(body, length, i, &tokens[n++]);
      continue;
    }
    if (inClass) {
      if (c == ']') {
        tokens[n++] = TokenClassClose;
        inClass = false;
      } else if (c == '-') {
        tokens[n++] = TokenRange;
      } else {
        tokens[n++] = c;
      }
      ++i;
      continue;
    }
    int used = 1;
    int32_t token = c;
    if (c == ']') {
      return refuse("']' without its '['", i);
    } else if (c == '[' && next == '^') {
      if (inBrace) return refuse("'[' inside a '{...}' count", i);
      token = TokenNotClassOpen;
      classOpen = i;
      inClass = true;
      used = 2;
    } else if ((c == '*' || c == '+' || c == '?') && next == '?') {
      token = c == '*' ? NodeLazyStar : c == '+' ? NodeLazyPlus : NodeLazyOptional;
      used = 2;
    } else if (c == '?' && (next == '#' || next == '~') && i + 2 < length &&
               isDecimal(body[i + 2])) {
      token = (next == '#' ? TokenBehind : TokenNotBehind) + (body[i + 2] - '0');
      used = 3;
    } else if (c == '?' && (next == '=' || next == '!')) {
      token = next == '=' ? NodeAhead : NodeNotAhead;
      used = 2;
    } else if (c == '(') {
      if (inBrace) return refuse("'(' inside a '{...}' count", i);
      token = TokenGroupOpen;
      if (openGroups < kTrackedGroups) groupOpens[openGroups] = i;
      ++openGroups;
    } else if (c == ')') {
      if (inBrace) return refuse("')' inside a '{...}' count", i);
      if (openGroups == 0) return refuse("')' without its '('", i);
      token = TokenGroupClose;
      --openGroups;
    } else if (c == '[') {
      if (inBrace) return refuse("'[' inside a '{...}' count", i);
      token = TokenClassOpen;
      inClass = true;
      classOpen = i;
    } else if (c == '{') {
      if (inBrace) return refuse("'{' inside a '{...}' count", i);
      token = TokenBraceOpen;
      inBrace = true;
      braceOpen = i;
    } else if (c == '}') {
      if (!inBrace) return refuse("'}' without its '{'", i);
      token = next == '?' ? TokenLazyBraceClose : TokenBraceClose;
      used = next == '?' ? 2 : 1;
      inBrace = false;
    } else if (c == '^') {
      token = ElementTextStart;
    } else if (c == '$') {
      token = ElementTextEnd;
    } else if (c == '.') {
      token = ElementAny;
    } else if (c == '*') {
      token = NodeStar;
    } else if (c == '+') {
      token = NodePlus;
    } else if (c == '?') {
      token = NodeOptional;
    } else if (c == '|') {
      token = NodeAlternative;
    }
    tokens[n++] = token;
    i += used;
  }
  if (inClass) return refuse("unbalanced '['", classOpen);
  if (inBrace) return refuse("unbalanced '{'", braceOpen);
  if (openGroups != 0)
    return refuse("unbalanced '('",
                  groupOpens[openGroups < kTrackedGroups ? openGroups - 1 : kTrackedGroups - 1]);
  *count = n;
  return 1;
}

}  // namespace prismel
