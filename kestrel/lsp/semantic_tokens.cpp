// Encoding token runs for the client (see semantic_tokens.h).
#include "kestrel/lsp/semantic_tokens.h"

#include <algorithm>
#include <charconv>

namespace kestrel::lsp {
namespace {

// Integers per token; an edit must start and end on a multiple of it.
constexpr size_t kTokenWidth = 5;

}  // namespace

std::vector<uint32_t> encodeTokens(const LineRuns& lineRuns, const DocumentText& text, size_t first,
                                   size_t end, PositionEncoding encoding) {
    std::vector<uint32_t> data;
    size_t previousLine = 0;
    for (size_t line = first; line < end; ++line) {
        std::span<const TokenRun> runs = lineRuns.line(line);
        // previousLine stays as it was, so the next token's line difference spans the empty lines.
        if (runs.empty()) continue;
        // One counter serves the whole line and cannot go back, so the runs must come in order
        // from left to right.
        ColumnCounter columns(text.lineText(line), encoding);
        size_t previousStart = 0;
        bool firstOnLine = true;
        for (const TokenRun& run : runs) {
            const size_t start = columns.columnOf(run.start);
            const size_t stop = columns.columnOf(run.start + run.length);
            data.push_back(static_cast<uint32_t>(line - previousLine));
            data.push_back(static_cast<uint32_t>(firstOnLine ? start : start - previousStart));
            data.push_back(static_cast<uint32_t>(stop - start));
            data.push_back(static_cast<uint32_t>(run.type));
            data.push_back(0);
            previousLine = line;
            previousStart = start;
            firstOnLine = false;
        }
    }
    return data;
}

void appendJsonArray(std::string& out, const std::vector<uint32_t>& data) {
    // At most ten digits and a comma each.
    const size_t at = out.size();
    // Two brackets plus eleven characters a number is the upper bound, so to_chars cannot run out
    // of room; the last resize cuts off what was not used.
    out.resize(at + 2 + 11 * data.size());
    char* next = out.data() + at;
    char* const end = out.data() + out.size();
    *next++ = '[';
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0) *next++ = ',';
        next = std::to_chars(next, end, data[i]).ptr;
    }
    *next++ = ']';
    out.resize(static_cast<size_t>(next - out.data()));
}

TokensEdit tokensEdit(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
    const size_t shorter = std::min(before.size(), after.size());
    size_t head = 0;
    while (head < shorter && before[head] == after[head]) ++head;
    // Rounded down to a token's start. With 15 integers on both sides that differ only at index 7,
    // head goes from 7 to 5, tail from 7 to 5, and one token of five is replaced.
    head -= head % kTokenWidth;
    size_t tail = 0;
    // Stopping at shorter - head keeps the tail from overlapping the head when tokens repeat, so
    // deleteCount cannot wrap below zero.
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    tail -= tail % kTokenWidth;
    TokensEdit edit;
    edit.start = head;
    edit.deleteCount = before.size() - head - tail;
    edit.data.assign(after.begin() + static_cast<std::ptrdiff_t>(head),
                     after.end() - static_cast<std::ptrdiff_t>(tail));
    return edit;
}

}  // namespace kestrel::lsp
