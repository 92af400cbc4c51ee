// Code page 437 and UTF-8, one table for both directions: a UTF-8 terminal shows the console
// texts as they were drawn (the byte 0xF0 of the message arrows shows as ≡), and names of update
// files become names on disk. Only the upper half differs from ASCII.
#include "applier/platform/cp437_utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace applier {
namespace {

constexpr const char *kUpperHalf[128] = {
    "\xC3\x87",     "\xC3\xBC",     "\xC3\xA9",     "\xC3\xA2",     "\xC3\xA4",     "\xC3\xA0",
    "\xC3\xA5",     "\xC3\xA7",     "\xC3\xAA",     "\xC3\xAB",     "\xC3\xA8",     "\xC3\xAF",
    "\xC3\xAE",     "\xC3\xAC",     "\xC3\x84",     "\xC3\x85",     "\xC3\x89",     "\xC3\xA6",
    "\xC3\x86",     "\xC3\xB4",     "\xC3\xB6",     "\xC3\xB2",     "\xC3\xBB",     "\xC3\xB9",
    "\xC3\xBF",     "\xC3\x96",     "\xC3\x9C",     "\xC2\xA2",     "\xC2\xA3",     "\xC2\xA5",
    "\xE2\x82\xA7", "\xC6\x92",     "\xC3\xA1",     "\xC3\xAD",     "\xC3\xB3",     "\xC3\xBA",
    "\xC3\xB1",     "\xC3\x91",     "\xC2\xAA",     "\xC2\xBA",     "\xC2\xBF",     "\xE2\x8C\x90",
    "\xC2\xAC",     "\xC2\xBD",     "\xC2\xBC",     "\xC2\xA1",     "\xC2\xAB",     "\xC2\xBB",
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1",
    "\xE2\x95\xA2", "\xE2\x95\x96", "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97",
    "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90", "\xE2\x94\x94", "\xE2\x94\xB4",
    "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90",
    "\xE2\x95\xAC", "\xE2\x95\xA7", "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99",
    "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB", "\xE2\x95\xAA", "\xE2\x94\x98",
    "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",
    "\xCE\xB1",     "\xC3\x9F",     "\xCE\x93",     "\xCF\x80",     "\xCE\xA3",     "\xCF\x83",
    "\xC2\xB5",     "\xCF\x84",     "\xCE\xA6",     "\xCE\x98",     "\xCE\xA9",     "\xCE\xB4",
    "\xE2\x88\x9E", "\xCF\x86",     "\xCE\xB5",     "\xE2\x88\xA9", "\xE2\x89\xA1", "\xC2\xB1",
    "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7",     "\xE2\x89\x88",
    "\xC2\xB0",     "\xE2\x88\x99", "\xC2\xB7",     "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2",
    "\xE2\x96\xA0", "\xC2\xA0",
};

// The inverse of kUpperHalf: its characters by code point, sorted at compile time, so that a
// character is found by binary search instead of a walk through the whole table.
struct UpperHalfChar {
    uint32_t codePoint;
    uint8_t byte;
};

// The code point of a UTF-8 form of two or three bytes.
constexpr uint32_t CodePoint(const char *form) {
    const auto b = [form](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(form[i])); };
    return (b(0) >> 5) == 6 ? (b(0) & 0x1F) << 6 | (b(1) & 0x3F)
                            : (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
}

constexpr std::array<UpperHalfChar, 128> SortedByCodePoint() {
    std::array<UpperHalfChar, 128> chars{};
    for (int b = 0; b < 128; ++b)
        chars[b] = {CodePoint(kUpperHalf[b]), static_cast<uint8_t>(0x80 + b)};
    std::sort(chars.begin(), chars.end(), [](const UpperHalfChar &x, const UpperHalfChar &y) {
        return x.codePoint < y.codePoint;
    });
    return chars;
}

constexpr std::array<UpperHalfChar, 128> kByCodePoint = SortedByCodePoint();

// The code point of the UTF-8 character at text (n bytes: 2 or 3), or 0 when it is malformed: a
// byte after the first that is not a continuation byte, or a longer form than the character
// needs (which would give one name two spellings).
uint32_t DecodeUpperHalfForm(const uint8_t *text, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i)
        if ((text[i] & 0xC0) != 0x80) return 0;
    const uint32_t cp = CodePoint(reinterpret_cast<const char *>(text));
    return cp >= (n == 2 ? 0x80u : 0x800u) ? cp : 0;
}

}  // namespace

const char *Cp437ToUtf8(uint8_t byte) { return byte < 0x80 ? nullptr : kUpperHalf[byte - 0x80]; }

int Utf8CharToCp437(const char *text, uint32_t length, uint8_t *byte, uint32_t *used) {
    if (length == 0) return 0;
    uint8_t lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x80) {
        *byte = lead;
        *used = 1;
        return 1;
    }
    // Every upper-half character is two or three bytes long in UTF-8.
    uint32_t n = (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 0;
    if (n == 0 || n > length) return 0;
    const uint32_t cp = DecodeUpperHalfForm(reinterpret_cast<const uint8_t *>(text), n);
    const auto found = std::lower_bound(
        kByCodePoint.begin(), kByCodePoint.end(), cp,
        [](const UpperHalfChar &c, uint32_t wanted) { return c.codePoint < wanted; });
    if (cp == 0 || found == kByCodePoint.end() || found->codePoint != cp) return 0;
    *byte = found->byte;
    *used = n;
    return 1;
}

int NameToUtf8(const char *cp437, char *out, uint32_t capacity) {
    uint32_t at = 0;
    for (const char *p = cp437; *p; ++p) {
        const char *form = Cp437ToUtf8(static_cast<uint8_t>(*p));
        uint32_t n = form ? static_cast<uint32_t>(std::strlen(form)) : 1;
        if (at + n >= capacity) return 0;
        std::memcpy(out + at, form ? form : p, n);
        at += n;
    }
    if (at >= capacity) return 0;
    out[at] = '\0';
    return 1;
}

int NameFromUtf8(const char *utf8, char *out, uint32_t capacity) {
    uint32_t length = static_cast<uint32_t>(std::strlen(utf8)), at = 0;
    for (uint32_t i = 0; i < length;) {
        uint8_t byte;
        uint32_t used;
        if (at + 1 >= capacity || !Utf8CharToCp437(utf8 + i, length - i, &byte, &used)) return 0;
        out[at++] = static_cast<char>(byte);
        i += used;
    }
    if (at >= capacity) return 0;
    out[at] = '\0';
    return 1;
}

}  // namespace applier
