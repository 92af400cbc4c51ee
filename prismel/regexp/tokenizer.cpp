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

int metaEscape(unsigned char c) {
  switch (c) {
    case 'd': return ElementDigit;
    case 'D': return ElementNotDigit;
    case 'w': return ElementWord;
    case 'W': return ElementNotWord;
    case 's': return ElementSpace;
    case 'S': return ElementNotSpace;
    case 'u': return ElementUpper;
    case 'l': return ElementLower;
    case 'b': return ElementWordStart;
    case 'B': return ElementWordEnd;
    case 'c': return ElementNoWordBefore;
    case 'm': return ElementMarkStart;
    case 'M': return ElementMarkEnd;
    default: return -1;
  }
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

// The escape at body[at] (a backslash); returns the bytes consumed.
int readEscape(const unsigned char* body, int length, int at, int32_t* token) {
  // The closing delimiter stands after the body, so a trailing backslash escapes that "/".
  const unsigned char c = body[at + 1];
  const int meta = metaEscape(c);
  if (meta >= 0) {
    *token = meta;
    return 2;
  }
  if (at + 1 < length) {
    if (c == 'x' && at + 3 < length) {
      const int high = hexValue(body[at + 2]);
      const int low = hexValue(body[at + 3]);
      if (high >= 0 && low >= 0) {
        *token = high * 16 + low;
        return 4;
      }
      // Not two hexadecimal digits: "\x" is the letter, like any other unknown escape.
    }
    if (c == 'y' && at + 2 < length && isDecimal(body[at + 2])) {
      int number = 0;
      const int digits = readGroupNumber(body, length, at + 2, &number);
      *token = TokenOtherRef + number;
      return 2 + digits;
    }
    if (isDecimal(c)) {
      int number = 0;
      const int digits = readGroupNumber(body, length, at + 1, &number);
      *token = TokenRef + number;
      return 1 + digits;
    }
  }
  switch (c) {
    case 't': *token = 9; break;
    case 'n': *token = 10; break;
    case 'r': *token = 13; break;
    default: *token = c; break;
  }
  return 2;
}

}  // namespace

int tokenizeBody(const unsigned char* body, int length, int extended, int32_t* tokens,
                 int* count, int32_t* offsets, BodyFault* fault) {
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
    return refuse("unbalanced '('", groupOpens[openGroups < kTrackedGroups ? openGroups - 1
                                                                           : kTrackedGroups - 1]);
  *count = n;
  return 1;
}

}  // namespace prismel
