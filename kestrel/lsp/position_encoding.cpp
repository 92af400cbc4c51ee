// Byte offsets and UTF-16 columns (see position_encoding.h).
#include "kestrel/lsp/position_encoding.h"

#include <algorithm>

namespace kestrel::lsp {
namespace {

// The length in bytes of the character at line[at] and its length in UTF-16 units. A lead byte
// without its continuation bytes, a stray continuation byte and an overlong or surrogate form
// are one byte and one unit.
struct Character {
    size_t bytes;
    size_t units;
};

Character characterAt(std::string_view line, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(line[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned minimum = 0;
    if (lead < 0x80) return {1, 1};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
    } else {
        return {1, 1};
    }
    if (at + length > line.size()) return {1, 1};
    unsigned code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {1, 1};
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {1, 1};
    return {length, length == 4 ? size_t{2} : size_t{1}};
}

bool isAscii(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

size_t byteColumn(std::string_view line, size_t column, PositionEncoding encoding) {
    const bool utf8 = encoding == PositionEncoding::Utf8;
    size_t at = 0, counted = 0;
    while (at < line.size()) {
        Character c = characterAt(line, at);
        if (counted + (utf8 ? c.bytes : c.units) > column) break;
        counted += utf8 ? c.bytes : c.units;
        at += c.bytes;
    }
    return at;
}

size_t clientColumn(std::string_view line, size_t byte, PositionEncoding encoding) {
    ColumnCounter counter(line, encoding);
    return counter.columnOf(byte);
}

ColumnCounter::ColumnCounter(std::string_view line, PositionEncoding encoding)
    : line_(line), identity_(encoding == PositionEncoding::Utf8 || isAscii(line)) {}

size_t ColumnCounter::columnOf(size_t byte) {
    byte = std::min(byte, line_.size());
    if (identity_) return byte;
    while (byte_ < byte) {
        Character c = characterAt(line_, byte_);
        byte_ += c.bytes;
        column_ += c.units;
    }
    return column_;
}

}  // namespace kestrel::lsp
