// The semantic token types the server offers and how a painted attribute becomes one. The colour
// set gives each class of text its own foreground (colorset.hrc: comment darkgray, string
// lightred, number lightmagenta, keyword yellow, type keyword lightgreen, preprocessor
// lightblue, and a colour each for operators, functions and variables, constants, type names,
// built-ins and labels), so the foreground of the attribute names the class. Text in the
// type's default colour and what nothing painted carry no token.
#ifndef KESTREL_LSP_TOKEN_LEGEND_H
#define KESTREL_LSP_TOKEN_LEGEND_H

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrel::lsp {

// The legend's token types, in the order of their indices.
std::span<const std::string_view> tokenTypeNames();

inline constexpr int kNoToken = -1;

// The legend index of the token an attribute byte stands for, or kNoToken.
int tokenTypeOf(uint8_t attribute);

}  // namespace kestrel::lsp

#endif
