// The theme table and how a theme's hues become terminal colours (see themes.h).
#include "kestrel/themes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kestrel {
namespace {

constexpr Rgb hex(uint32_t value) {
    return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// Hues in text-mode order (see Theme::text). Well-known palettes (Solarized, Gruvbox, Nord)
// lend their colours; where one of theirs reads below 3:1 on its own background (Solarized's
// comment grey, Nord's red) a lighter or darker step of the same hue stands in.
constexpr Theme kThemes[] = {
    {"dark",
     true,
     hex(0x1c1c1c),
     hex(0xd0d0d0),
     {hex(0x808080), hex(0x5f87d7), hex(0x87af5f), hex(0x5fafaf), hex(0xd75f5f), hex(0xaf87d7),
      hex(0xd7875f), hex(0xd0d0d0), hex(0x8a8a8a), hex(0x87afff), hex(0xafd787), hex(0x87d7d7),
      hex(0xff8787), hex(0xd7afff), hex(0xffd75f), hex(0xeeeeee)}},
    {"light",
     false,
     hex(0xffffff),
     hex(0x1c1c1c),
     {hex(0x5f5f5f), hex(0x005fd7), hex(0x3a7d00), hex(0x00777a), hex(0xc00000), hex(0x8700af),
      hex(0x975500), hex(0x1c1c1c), hex(0x6c6c6c), hex(0x0050a0), hex(0x2e7d32), hex(0x006d77),
      hex(0xb3261e), hex(0x8e24aa), hex(0x8a5a00), hex(0x000000)}},
    {"solarized-dark",
     true,
     hex(0x002b36),
     hex(0x93a1a1),
     {hex(0x839496), hex(0x268bd2), hex(0x859900), hex(0x2aa198), hex(0xdc322f), hex(0xd33682),
      hex(0xcb4b16), hex(0x93a1a1), hex(0x7a8f96), hex(0x5fa8e8), hex(0xa3b330), hex(0x3fc1b5),
      hex(0xf2605a), hex(0x9d8fe6), hex(0xd9a400), hex(0xeee8d5)}},
    {"solarized-light",
     false,
     hex(0xfdf6e3),
     hex(0x586e75),
     {hex(0x657b83), hex(0x1f6fb2), hex(0x5f6e00), hex(0x197a73), hex(0xc0281f), hex(0xb02a6b),
      hex(0xa53b0c), hex(0x586e75), hex(0x6e7f86), hex(0x1c5fa0), hex(0x4f6a00), hex(0x0f6d67),
      hex(0xb02020), hex(0x6c5fc7), hex(0x8a6200), hex(0x073642)}},
    {"gruvbox-dark",
     true,
     hex(0x282828),
     hex(0xebdbb2),
     {hex(0xa89984), hex(0x83a598), hex(0xb8bb26), hex(0x8ec07c), hex(0xfb4934), hex(0xd3869b),
      hex(0xfe8019), hex(0xebdbb2), hex(0x928374), hex(0x83a598), hex(0xb8bb26), hex(0x8ec07c),
      hex(0xfb4934), hex(0xd3869b), hex(0xfabd2f), hex(0xfbf1c7)}},
    {"gruvbox-light",
     false,
     hex(0xfbf1c7),
     hex(0x3c3836),
     {hex(0x665c54), hex(0x076678), hex(0x79740e), hex(0x427b58), hex(0x9d0006), hex(0x8f3f71),
      hex(0xaf3a03), hex(0x3c3836), hex(0x7c6f64), hex(0x076678), hex(0x66650a), hex(0x427b58),
      hex(0x9d0006), hex(0x8f3f71), hex(0x9a5b0a), hex(0x282828)}},
    {"nord",
     true,
     hex(0x2e3440),
     hex(0xd8dee9),
     {hex(0xa0a8b7), hex(0x81a1c1), hex(0xa3be8c), hex(0x88c0d0), hex(0xd06f78), hex(0xb48ead),
      hex(0xd08770), hex(0xd8dee9), hex(0x8591a8), hex(0x81a1c1), hex(0xa3be8c), hex(0x8fbcbb),
      hex(0xd88a91), hex(0xc5a5c9), hex(0xebcb8b), hex(0xeceff4)}},
    {"daylight",
     false,
     hex(0xffffff),
     hex(0x24292f),
     {hex(0x57606a), hex(0x0550ae), hex(0x116329), hex(0x1b7c83), hex(0xcf222e), hex(0x8250df),
      hex(0x953800), hex(0x24292f), hex(0x6e7781), hex(0x0550ae), hex(0x116329), hex(0x1b7c83),
      hex(0xa40e26), hex(0x6639ba), hex(0xcf222e), hex(0x1f2328)}},
};

// xterm's standard sixteen colours, in ANSI order: what a terminal that was not told otherwise
// shows for them.
constexpr std::array<Rgb, 16> kAnsiPalette{{
    hex(0x000000),
    hex(0xcd0000),
    hex(0x00cd00),
    hex(0xcdcd00),
    hex(0x0000ee),
    hex(0xcd00cd),
    hex(0x00cdcd),
    hex(0xe5e5e5),
    hex(0x7f7f7f),
    hex(0xff0000),
    hex(0x00ff00),
    hex(0xffff00),
    hex(0x5c5cff),
    hex(0xff00ff),
    hex(0x00ffff),
    hex(0xffffff),
}};

// Entry i of the 256-colour palette from 16 on: a 6x6x6 cube, then 24 greys.
Rgb paletteColor256(int i) {
    if (i >= 232) {
        const auto grey = static_cast<uint8_t>(8 + 10 * (i - 232));
        return {grey, grey, grey};
    }
    static constexpr uint8_t kLevels[] = {0, 95, 135, 175, 215, 255};
    const int cube = i - 16;
    return {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
}

double distance(Rgb a, Rgb b) {
    // Weighted so that green, which the eye tells apart best, counts most.
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

double channel(uint8_t value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

Rgb mix(Rgb a, Rgb b, double share) {
    auto one = [&](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(x * share + y * (1 - share)));
    };
    return {one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)};
}

// The colour of the depth's palette nearest to want among those readable on `on` (all of them
// when readable is false). Black or white is always readable on some side, so one is found.
TerminalColor nearest(Rgb want, Rgb on, ColorDepth depth, bool readable) {
    if (depth == ColorDepth::TrueColor) {
        if (!readable || contrastRatio(want, on) >= kMinContrast) return {-1, want};
        // The same hue, lighter or darker (whichever way leads further from `on`) until readable.
        const Rgb end = contrastRatio(Rgb{255, 255, 255}, on) > contrastRatio(Rgb{0, 0, 0}, on)
                            ? Rgb{255, 255, 255}
                            : Rgb{0, 0, 0};
        for (int step = 1; step <= 10; ++step) {
            const Rgb shifted = mix(end, want, step / 10.0);
            if (contrastRatio(shifted, on) >= kMinContrast) return {-1, shifted};
        }
        return {-1, end};
    }
    TerminalColor best{-1, want};
    double bestDistance = std::numeric_limits<double>::max();
    const int first = depth == ColorDepth::Ansi16 ? 0 : 16;
    const int end = depth == ColorDepth::Ansi16 ? 16 : 256;
    for (int i = first; i < end; ++i) {
        const Rgb rgb =
            depth == ColorDepth::Ansi16 ? kAnsiPalette[static_cast<size_t>(i)] : paletteColor256(i);
        if (readable && contrastRatio(rgb, on) < kMinContrast) continue;
        const double d = distance(rgb, want);
        if (d < bestDistance) {
            bestDistance = d;
            best = {i, rgb};
        }
    }
    return best;
}

}  // namespace

std::span<const Theme> allThemes() { return kThemes; }

const Theme* findTheme(std::string_view name) {
    for (const Theme& theme : kThemes)
        if (theme.name == name) return &theme;
    return nullptr;
}

const Theme& defaultDarkTheme() { return kThemes[0]; }
const Theme& defaultLightTheme() { return kThemes[1]; }

double contrastRatio(Rgb a, Rgb b) {
    double x = luminance(a), y = luminance(b);
    if (x < y) std::swap(x, y);
    return (x + 0.05) / (y + 0.05);
}

// In sixteen colours the terminal's own palette decides the hues, so a colour keeps the ANSI
// colour of its text-mode meaning (keywords yellow, strings light red), or its bright or dark
// form, as long as that is readable on the theme's background.
std::optional<TerminalColor> ownAnsiColor(int color, Rgb on) {
    const int own = ansiColor(color);
    for (int index : {own, own ^ 8}) {
        const Rgb rgb = kAnsiPalette[static_cast<size_t>(index)];
        if (contrastRatio(rgb, on) >= kMinContrast) return TerminalColor{index, rgb};
    }
    return std::nullopt;
}

TerminalColor textColor(const Theme& theme, int color, ColorDepth depth) {
    if (depth == ColorDepth::Ansi16) {
        if (auto own = ownAnsiColor(color, theme.background)) return *own;
    }
    return nearest(theme.text[static_cast<size_t>(color & 15)], theme.background, depth, true);
}

TerminalColor backgroundColor(const Theme& theme, int color, ColorDepth depth) {
    if (depth == ColorDepth::Ansi16) {
        const int own = ansiColor(color);
        return {own, kAnsiPalette[static_cast<size_t>(own)]};
    }
    // A tint of the hue, so that the painted text on it stays in the theme's look.
    const Rgb tint = mix(theme.text[static_cast<size_t>(color & 15)], theme.background, 0.35);
    return nearest(tint, tint, depth, false);
}

TerminalColor textOnBackground(const Theme& theme, int foreground, int background,
                               ColorDepth depth) {
    const TerminalColor under = backgroundColor(theme, background, depth);
    if (depth == ColorDepth::Ansi16) {
        if (auto own = ownAnsiColor(foreground, under.rgb)) return *own;
    }
    return nearest(theme.text[static_cast<size_t>(foreground & 15)], under.rgb, depth, true);
}

TerminalColor highlightColor(const Theme& theme, ColorDepth depth) {
    if (depth == ColorDepth::Ansi16) {
        const int grey = theme.dark ? 8 : 7;
        return {grey, kAnsiPalette[static_cast<size_t>(grey)]};
    }
    const Rgb tint = mix(theme.foreground, theme.background, theme.dark ? 0.16 : 0.1);
    return nearest(tint, tint, depth, false);
}

TerminalColor gutterColor(const Theme& theme, ColorDepth depth) {
    return textColor(theme, 8, depth);
}

std::string sgrForeground(TerminalColor color, ColorDepth depth) {
    if (depth == ColorDepth::TrueColor) {
        return "38;2;" + std::to_string(color.rgb.r) + ";" + std::to_string(color.rgb.g) + ";" +
               std::to_string(color.rgb.b);
    }
    if (depth == ColorDepth::Ansi256) return "38;5;" + std::to_string(color.index);
    return std::to_string(color.index < 8 ? 30 + color.index : 90 + color.index - 8);
}

std::string sgrBackground(TerminalColor color, ColorDepth depth) {
    if (depth == ColorDepth::TrueColor) {
        return "48;2;" + std::to_string(color.rgb.r) + ";" + std::to_string(color.rgb.g) + ";" +
               std::to_string(color.rgb.b);
    }
    if (depth == ColorDepth::Ansi256) return "48;5;" + std::to_string(color.index);
    return std::to_string(color.index < 8 ? 40 + color.index : 100 + color.index - 8);
}

std::string hexColor(Rgb color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

std::optional<ColorDepth> parseColorDepth(std::string_view text) {
    if (text == "16") return ColorDepth::Ansi16;
    if (text == "256") return ColorDepth::Ansi256;
    if (text == "24bit" || text == "truecolor") return ColorDepth::TrueColor;
    return std::nullopt;
}

ColorDepth depthFromEnvironment() {
    const char* colorTerm = std::getenv("COLORTERM");
    if (colorTerm != nullptr &&
        (std::string_view(colorTerm) == "truecolor" || std::string_view(colorTerm) == "24bit")) {
        return ColorDepth::TrueColor;
    }
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::string_view(term).find("256color") != std::string_view::npos)
        return ColorDepth::Ansi256;
    return ColorDepth::Ansi16;
}

}  // namespace kestrel
