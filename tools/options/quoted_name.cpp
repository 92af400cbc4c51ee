// Quoting of names in messages (see quoted_name.h).
#include "tools/options/quoted_name.h"

#include <cstdio>

namespace tool_options {
namespace {

// Length of the UTF-8 sequence at i that is a printable character, or 0 when the byte there is
// a control, a C1 control in UTF-8, or not part of a well-formed sequence.
size_t printableLength(std::string_view text, size_t i) {
    // Plain char may be signed, and then bytes from 0x80 up would be negative and fail the range
    // tests below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x20 || c == 0x7F) return 0;
    if (c < 0x80) return 1;
    // Continuation bytes and the leads 0xC0 and 0xC1 give 0. Bytes above 0xF4 get 3 here, so the
    // next line has to test for them again.
    size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (length == 0 || c > 0xF4 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    if (c == 0xC2 && byte(i + 1) < 0xA0) return 0;  // U+0080 to U+009F: C1 controls
    return length;
}

bool needsEscapes(std::string_view name) {
    for (size_t i = 0; i < name.size();) {
        const size_t length = printableLength(name, i);
        if (length == 0) return true;
        i += length;
    }
    return false;
}

void appendOctal(std::string& text, char c) {
    char octal[8];
    // Always three digits, so that a digit following in the name is not read as part of the
    // escape. ESC becomes \033.
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
    text += octal;
}

}  // namespace

std::string quoteName(std::string_view name) {
    if (!needsEscapes(name)) return "'" + std::string(name) + "'";
    std::string text = "$'";
    for (size_t i = 0; i < name.size();) {
        const char c = name[i];
        const size_t length = printableLength(name, i);
        // Both characters are printable, so this test must come before the one on length; copied
        // raw, a quote would end the $'...' early.
        if (c == '\'' || c == '\\') {
            text += '\\';
            text += c;
        } else if (length > 0) {
            text.append(name.substr(i, length));
            i += length;
            continue;
        } else {
            // Pairs of a control byte and its letter: a tab is found at index 4 and written with
            // the "t" at 5. A byte without a pair, such as ESC, goes to octal.
            static constexpr std::string_view kNamed = "\aa\bb\tt\nn\vv\ff\rr";
            const size_t named = kNamed.find(c);
            if (named != std::string_view::npos && named % 2 == 0) {
                text += '\\';
                text += kNamed[named + 1];
            } else {
                appendOctal(text, c);
            }
        }
        ++i;
    }
    return text + "'";
}

std::string visibleControls(std::string_view text) {
    if (!needsEscapes(text)) return std::string(text);
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const size_t length = printableLength(text, i);
        if (length == 0) {
            // There are no short names here as in quoteName: a tab comes out as \011 and a newline
            // as \012.
            appendOctal(shown, text[i++]);
        } else {
            shown.append(text.substr(i, length));
            i += length;
        }
    }
    return shown;
}

std::string harmlessName(std::string_view name) {
    return needsEscapes(name) ? quoteName(name) : std::string(name);
}

}  // namespace tool_options
