// Columns as a client counts them. The plug-in and the document count bytes of UTF-8; a client
// counts UTF-16 code units unless it offered UTF-8 at initialisation. A character outside the
// Basic Multilingual Plane (an emoji) is four bytes and two UTF-16 units; "é" is two bytes and
// one unit. A byte that is not part of well-formed UTF-8 stands for one character (as the
// client's decoder shows it, U+FFFD, one unit).
#ifndef KESTREL_LSP_POSITION_ENCODING_H
#define KESTREL_LSP_POSITION_ENCODING_H

#include <cstddef>
#include <string_view>

namespace kestrel::lsp {

enum class PositionEncoding { Utf8, Utf16 };

// The byte offset in line of the client's column; a column past the line's end is its end, and
// one inside a character is that character's start.
size_t byteColumn(std::string_view line, size_t column, PositionEncoding encoding);

// The client's column of byte offset byte in line (at most the line's length).
size_t clientColumn(std::string_view line, size_t byte, PositionEncoding encoding);

// Walks a line from left to right turning increasing byte offsets into client columns, so that
// the tokens of a line cost one pass over it.
class ColumnCounter {
public:
    ColumnCounter(std::string_view line, PositionEncoding encoding);
    // byte must not be below the one of the previous call.
    size_t columnOf(size_t byte);

private:
    std::string_view line_;
    bool identity_;  // UTF-8 columns, or a line of ASCII only
    size_t byte_ = 0;
    size_t column_ = 0;
};

}  // namespace kestrel::lsp

#endif
