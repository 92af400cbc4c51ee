// Attributes to token types (see token_legend.h).
#include "kestrel/lsp/token_legend.h"

#include <array>

namespace kestrel::lsp {
namespace {

// Standard LSP names where one fits the colour set's class; "label" and "deleted" are the
// classes LSP has no name for (a client colours them once its theme names them).
constexpr std::array<std::string_view, 13> kNames{
    "comment",     // 0: darkgray: comments
    "string",      // 1: lightred: strings and character literals
    "number",      // 2: lightmagenta
    "keyword",     // 3: yellow
    "type",        // 4: lightgreen: type keywords and standard types
    "macro",       // 5: lightblue: preprocessor and directive lines
    "operator",    // 6: white: operators, escapes in strings, headings
    "function",    // 7: lightcyan: function names, variables, interpolations, tags
    "enumMember",  // 8: magenta: named constants, decorators
    "class",       // 9: green: type names, links
    "property",    // 10: cyan: built-ins, attributes
    "label",       // 11: brown: labels
    "deleted",     // 12: red: removed lines of a difference
};

// By foreground colour 0-15; -1 for the colours that mark no class (black, blue, light grey).
constexpr std::array<int, 16> kByForeground{
    kNoToken, kNoToken, 9, 10, 12, 8, 11, kNoToken, 0, 5, 4, 7, 1, 2, 3, 6,
};

// Black on brown marks a "TODO" inside a comment: it stays a comment.
constexpr uint8_t kTodoAttribute = 0x60;

}  // namespace

std::span<const std::string_view> tokenTypeNames() { return kNames; }

int tokenTypeOf(uint8_t attribute) {
    if (attribute == kTodoAttribute) return 0;
    return kByForeground[attribute & 15];
}

}  // namespace kestrel::lsp
