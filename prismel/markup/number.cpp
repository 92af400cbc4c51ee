// Number literal readers for attribute values (see number.h for the notations).
#include "prismel/markup/number.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace prismel {
namespace {

// Digits of a radix number, read from the last one back. Every digit is validated, but only the
// last ones that fit in 32 bits contribute (8 hexadecimal, 11 octal, 32 binary); higher bits fall
// off, and the 32 bits are read as a signed number.
int readRadix(const char* begin, const char* end, int bitsPerDigit, double* out) {
  const int radix = 1 << bitsPerDigit;
  const int contributing = (32 + bitsPerDigit - 1) / bitsPerDigit;
  uint32_t value = 0;
  int place = 0;
  for (const char* p = end; p != begin; ++place) {
    const unsigned char c = static_cast<unsigned char>(*--p);
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    if (digit >= radix) return 0;
    if (place < contributing) value |= static_cast<uint32_t>(digit) << (place * bitsPerDigit);
  }
  *out = static_cast<int32_t>(value);
  return 1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Sum of digit * 10^place over [begin, end), all bytes digits; 0 when any is not.
int readDigits(const char* begin, const char* end, double* out) {
  double sum = 0;
  double scale = 1;
  for (const char* p = end; p != begin;) {
    const char c = *--p;
    if (!isDigit(c)) return 0;
    // Zero digits add nothing; skipping them keeps 0 * inf out of very long digit runs.
    if (c != '0') sum += (c - '0') * scale;
    scale *= 10;
  }
  *out = sum;
  return 1;
}

// mantissa [. fraction] [e|E [+|-] exponent]; no sign in front, no blanks.
int readDecimal(const char* begin, const char* end, double* out) {
  const char* mantissaEnd = begin;
  while (mantissaEnd != end && *mantissaEnd != 'e' && *mantissaEnd != 'E') ++mantissaEnd;
  const char* dot = begin;
  while (dot != mantissaEnd && *dot != '.') ++dot;

  double value;
  if (!readDigits(begin, dot, &value)) return 0;
  if (dot != mantissaEnd) {
    // Fraction digits, last first; Horner's form divides each by 10 once per place from the
    // point without building powers that could overflow for long fractions.
    double fraction = 0;
    for (const char* p = mantissaEnd; p != dot + 1;) {
      const char c = *--p;
      if (!isDigit(c)) return 0;
      fraction = (fraction + (c - '0')) / 10;
    }
    value += fraction;
  }

  if (mantissaEnd != end) {
    const char* p = mantissaEnd + 1;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      negative = *p == '-';
      ++p;
    }
    double exponent;
    if (!readDigits(p, end, &exponent)) return 0;
    // Zero and an overflowed mantissa keep their value, so no exponent can make a NaN.
    if (value != 0 && !std::isinf(value) && exponent != 0) {
      const double power = std::pow(10.0, exponent);
      value = negative ? value / power : value * power;
    }
  }
  *out = value;
  return 1;
}

bool startsWithHexPrefix(const char* text) {
  return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

int parseNumber(const char* text, double* out) {
  const size_t length = std::strlen(text);
  const char* end = text + length;
  const char last = length ? end[-1] : '\0';

  if (startsWithHexPrefix(text)) return readRadix(text + 2, end, 4, out);
  if (last == 'h' || last == 'H') return readRadix(text, end - 1, 4, out);
  if (text[0] == '$' || text[0] == '#') return readRadix(text + 1, end, 4, out);
  if (last == 'o' || last == 'O') return readRadix(text, end - 1, 3, out);
  if (last == 'b' || last == 'B') return readRadix(text, end - 1, 1, out);
  if (last == 'd' || last == 'D') return readDecimal(text, end - 1, out);
  if (text[0] == '0' && !std::strpbrk(text, ".eE")) return readRadix(text, end, 3, out);
  return readDecimal(text, end, out);
}

int parseShortNumber(const char* text, double* out) {
  const char* end = text + std::strlen(text);
  if (startsWithHexPrefix(text)) return readRadix(text + 2, end, 4, out);
  if (text[0] == '$' || text[0] == '#') return readRadix(text + 1, end, 4, out);
  return readDecimal(text, end, out);
}

}  // namespace prismel
