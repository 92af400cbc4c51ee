// The themes of kestrel's coloured output. The plug-in paints the sixteen text-mode colours; a
// theme gives each of them, as a foreground, a real hue that is readable on the theme's
// background (a contrast ratio of at least kMinContrast by WCAG's formula), and a terminal shows
// that hue in the depth it takes: 24-bit, the 256-colour palette, or the sixteen ANSI colours.
// The 256- and 16-colour forms are the nearest colours of that palette that are still readable,
// so every depth keeps the promise. Text-mode colour 7 on 0, plain text, stays the terminal's own
// foreground on its own background; the theme's background and foreground are what a terminal
// chosen for the theme shows, and what the HTML page paints.
#ifndef KESTREL_THEMES_H
#define KESTREL_THEMES_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kestrel/palette.h"

namespace kestrel {

inline constexpr double kMinContrast = 3.0;

enum class ColorDepth { Ansi16, Ansi256, TrueColor };

struct Theme {
    std::string_view name;
    bool dark;
    Rgb background;
    Rgb foreground;
    // Per text-mode colour, in its order: black, blue, green, cyan, red, magenta, brown, light
    // grey (plain text), dark grey (comments), light blue (preprocessor), light green (types),
    // light cyan, light red (strings), light magenta (numbers), yellow (keywords), white.
    std::array<Rgb, 16> text;
};

std::span<const Theme> allThemes();
const Theme* findTheme(std::string_view name);
const Theme& defaultDarkTheme();
const Theme& defaultLightTheme();

// WCAG 2 contrast ratio of two colours, 1 to 21.
double contrastRatio(Rgb a, Rgb b);

// A colour as a terminal of some depth is told it: a palette index (16 or 256 colours) or, in
// 24-bit depth, the hue itself (index -1). rgb is what the colour looks like (for the 16 ANSI
// colours, xterm's standard palette).
struct TerminalColor {
    int index;
    Rgb rgb;
};

// The foreground shown for text-mode colour `color` on the theme's background.
TerminalColor textColor(const Theme& theme, int color, ColorDepth depth);
// A painted background (text-mode colour 1 to 15) and the text colour readable on it.
TerminalColor backgroundColor(const Theme& theme, int color, ColorDepth depth);
TerminalColor textOnBackground(const Theme& theme, int foreground, int background,
                               ColorDepth depth);
// The background of a line set apart with --highlight-line, and the gutter's text colour.
TerminalColor highlightColor(const Theme& theme, ColorDepth depth);
TerminalColor gutterColor(const Theme& theme, ColorDepth depth);

// The SGR parameters that select a colour: "38;5;208", "38;2;r;g;b", "93" (background: 48, 10x).
std::string sgrForeground(TerminalColor color, ColorDepth depth);
std::string sgrBackground(TerminalColor color, ColorDepth depth);

std::string hexColor(Rgb color);

// The depth from --color-depth's words "16", "256", "24bit" (also "truecolor").
std::optional<ColorDepth> parseColorDepth(std::string_view text);
// The depth the terminal says it takes: COLORTERM truecolor or 24bit; a TERM naming 256color.
ColorDepth depthFromEnvironment();

}  // namespace kestrel

#endif
