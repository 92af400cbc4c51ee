// Lines of an open document and the client's edits (see document_text.h).
#include "kestrel/lsp/document_text.h"

#include <algorithm>

namespace kestrel::lsp {
namespace {

// text is a view into the string being split and holds only while that string does. ending views a
// literal, so endings_ can keep it after the string is gone.
struct Piece {
    std::string_view text;
    std::string_view ending;
};

// Splits text at its line ends; the last piece has no ending.
std::vector<Piece> splitLines(std::string_view text) {
    // Gives at least one piece, for empty text too: "a\r\nb" becomes "a" with "\r\n" and "b" with
    // none, and "a\n" ends in an empty piece. lines_ is therefore never empty, which locate()
    // needs for back().
    std::vector<Piece> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            pieces.push_back({text.substr(start), ""});
            return pieces;
        }
        // A "\r" is looked at together with the byte after it, so that "\r\n" counts as one line
        // end and not two.
        std::string_view ending = text[end] == '\n'                                ? "\n"
                                  : end + 1 < text.size() && text[end + 1] == '\n' ? "\r\n"
                                                                                   : "\r";
        pieces.push_back({text.substr(start, end - start), ending});
        start = end + ending.size();
    }
}

}  // namespace

DocumentText::DocumentText(std::string_view text) {
    for (const Piece& piece : splitLines(text)) {
        lines_.emplace_back(piece.text);
        endings_.push_back(piece.ending);
    }
}

std::pair<size_t, size_t> DocumentText::locate(Position position, PositionEncoding encoding) const {
    if (position.line >= lines_.size()) return {lines_.size() - 1, lines_.back().size()};
    return {position.line, byteColumn(lines_[position.line], position.column, encoding)};
}

size_t DocumentText::replace(Position start, Position end, std::string_view text,
                             PositionEncoding encoding) {
    auto from = locate(start, encoding);
    auto to = locate(end, encoding);
    if (to < from) std::swap(from, to);
    std::string joined = lines_[from.first].substr(0, from.second);
    joined.append(text);
    joined.append(std::string_view(lines_[to.first]).substr(to.second));
    const std::string_view lastEnding = endings_[to.first];
    std::vector<Piece> pieces = splitLines(joined);
    // The split leaves the last piece without an ending; it takes over that of the last replaced
    // line, read before the loop below overwrites endings_.
    pieces.back().ending = lastEnding;

    const size_t replaced = to.first - from.first + 1;
    const auto at = static_cast<std::ptrdiff_t>(from.first);
    // Lines that stay in number are overwritten; the rest are inserted or erased in one go.
    const size_t kept = std::min(replaced, pieces.size());
    for (size_t i = 0; i < kept; ++i) {
        lines_[from.first + i].assign(pieces[i].text);
        endings_[from.first + i] = pieces[i].ending;
    }
    if (pieces.size() > replaced) {
        std::vector<std::string> added;
        std::vector<std::string_view> addedEndings;
        for (size_t i = kept; i < pieces.size(); ++i) {
            added.emplace_back(pieces[i].text);
            addedEndings.push_back(pieces[i].ending);
        }
        // kept equals replaced here, so the new lines go in right behind the overwritten ones.
        lines_.insert(lines_.begin() + at + static_cast<std::ptrdiff_t>(kept),
                      std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        endings_.insert(endings_.begin() + at + static_cast<std::ptrdiff_t>(kept),
                        addedEndings.begin(), addedEndings.end());
    } else if (pieces.size() < replaced) {
        auto first = static_cast<std::ptrdiff_t>(kept);
        auto last = static_cast<std::ptrdiff_t>(replaced);
        lines_.erase(lines_.begin() + at + first, lines_.begin() + at + last);
        endings_.erase(endings_.begin() + at + first, endings_.begin() + at + last);
    }
    return from.first;
}

std::string DocumentText::text() const {
    std::string all;
    for (size_t i = 0; i < lines_.size(); ++i) {
        all += lines_[i];
        all += endings_[i];
    }
    return all;
}

}  // namespace kestrel::lsp
