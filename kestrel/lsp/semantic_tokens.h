// The token runs of a document in the protocol's form: five integers a token (line relative to
// the previous token's, start relative to the previous token's start on the same line, length,
// type, modifiers), columns in the client's encoding; and the one edit that turns an earlier
// result into a later one (for full/delta).
#ifndef KESTREL_LSP_SEMANTIC_TOKENS_H
#define KESTREL_LSP_SEMANTIC_TOKENS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kestrel/lsp/document_colors.h"
#include "kestrel/lsp/document_text.h"
#include "kestrel/lsp/position_encoding.h"

namespace kestrel::lsp {

// The tokens of lines first to end - 1, which runs must hold.
std::vector<uint32_t> encodeTokens(const LineRuns& runs, const DocumentText& text, size_t first,
                                   size_t end, PositionEncoding encoding);

struct TokensEdit {
    size_t start = 0;
    size_t deleteCount = 0;
    std::vector<uint32_t> data;
};

// data as a JSON array ("[1,2,3]") appended to out. A document's tokens are millions of
// integers: written directly they take an eighth of the time of a JSON value built and dumped.
void appendJsonArray(std::string& out, const std::vector<uint32_t>& data);

// One edit from before to after: what lies between their common head and tail, both whole
// tokens (so that a client may apply it to its decoded tokens as well). No change: an edit that
// deletes and inserts nothing.
TokensEdit tokensEdit(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after);

}  // namespace kestrel::lsp

#endif
