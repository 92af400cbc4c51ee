// Lines that carry their own look, as programs write them for a pager: SGR colour sequences
// (ESC [ ... m, what git and grep --color write) and overstrike (roff and man: "X BS X" is bold,
// "_ BS X" underlined). decodeStyledLine takes them out of the text and gives each byte that
// is left the style they set; every other control sequence stays in the text, shown visibly.
#ifndef KESTREL_STYLED_LINE_H
#define KESTREL_STYLED_LINE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kestrel/line_source.h"

namespace kestrel {

// A colour of the terminal's 256: 0-15 the ANSI colours, 16-255 the cube and the greys;
// kDefaultColor the terminal's own.
inline constexpr int16_t kDefaultColor = -1;

struct TextStyle {
    int16_t foreground = kDefaultColor;
    int16_t background = kDefaultColor;
    bool bold = false;
    bool dim = false;
    bool italic = false;
    bool underline = false;
    bool reverse = false;
    bool operator==(const TextStyle&) const = default;
    bool plain() const { return *this == TextStyle{}; }
};

// The nearest colour of the 256's 6x6x6 cube for a 24-bit colour: the viewer draws 24-bit
// colours with these, which every 256-colour terminal takes.
int16_t nearestCubeColor(int r, int g, int b);

// Applies the parameters of one SGR sequence ("1;31", "38;5;208", "" for a reset) to style.
void applySgr(std::string_view parameters, TextStyle& style);

struct StyledLine {
    std::string text;                  // the line without the sequences and overstrikes
    std::vector<TextStyle> styles;     // one per byte of text
    std::vector<uint32_t> rawColumns;  // one per byte of text: where it was in the raw line
};

// Whether the line holds anything decodeStyledLine would take out (an ESC or a backspace).
bool hasTerminalMarkup(std::string_view raw);
StyledLine decodeStyledLine(std::string_view raw);

// The lines of a source as the plug-in and the screen see them: with the sequences and
// overstrikes taken out. Decoded lines are kept until forget(), so that the texts handed out
// stay good through one refresh and the drawing after it. A walk through many lines (a search,
// a diff read to its end) would keep them all: past kKeptLines the kept ones are let go. No
// refresh reads that many (the plug-in reads at most its backparse lines above the window).
class StyledLines final : public LineSource {
public:
    explicit StyledLines(LineSource& raw) : raw_(&raw) {}
    void setSource(LineSource& raw) {
        raw_ = &raw;
        decoded_.clear();
    }
    void forget() { decoded_.clear(); }

    std::optional<std::string_view> line(long n) override {
        const StyledLine* styled = styledLine(n);
        if (styled != nullptr) return std::string_view(styled->text);
        return raw_->line(n);
    }
    // The decoded line; nullptr when the line has no markup (its text is the raw line's).
    const StyledLine* styledLine(long n) {
        if (auto found = decoded_.find(n); found != decoded_.end()) return &found->second;
        auto raw = raw_->line(n);
        if (!raw || !hasTerminalMarkup(*raw)) return nullptr;
        if (decoded_.size() >= kKeptLines) decoded_.clear();
        return &decoded_.emplace(n, decodeStyledLine(*raw)).first->second;
    }

private:
    static constexpr size_t kKeptLines = 8192;
    LineSource* raw_;
    std::unordered_map<long, StyledLine> decoded_;  // node-based: texts do not move
};

}  // namespace kestrel

#endif
