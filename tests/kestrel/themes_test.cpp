// Every theme is readable in every depth: each text-mode colour's foreground against the theme's
// background has a contrast ratio of at least 3:1 (WCAG's formula), as 24-bit hue, as 256-colour
// and as 16-colour form, and so does text on every painted background.
#include "kestrel/themes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kestrel {
namespace {

// The readability test walks this list, so a depth that is not in it goes unchecked there.
constexpr ColorDepth kDepths[] = {ColorDepth::Ansi16, ColorDepth::Ansi256, ColorDepth::TrueColor};

// Labels for failure messages, spelled like the words parseColorDepth accepts; whatever is neither
// Ansi16 nor Ansi256 reads as "24bit".
std::string depthName(ColorDepth depth) {
    return depth == ColorDepth::Ansi16 ? "16" : depth == ColorDepth::Ansi256 ? "256" : "24bit";
}

// The two ends of the scale: white on black is (1 + 0.05) / (0 + 0.05) = 21, and a colour on
// itself is 1.
TEST(Themes, ContrastFormulaMatchesWcag) {
    EXPECT_NEAR(contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
    // Published pairs: #777777 on white 4.48, #cdcd00 on white 1.6 (the old light keywords).
    EXPECT_NEAR(contrastRatio({0x77, 0x77, 0x77}, {255, 255, 255}), 4.48, 0.01);
    // The luminance of #cdcd00 is about 0.566, so the ratio is 1.05 / 0.616, about 1.70, just
    // under the bound.
    EXPECT_LT(contrastRatio({0xcd, 0xcd, 0x00}, {255, 255, 255}), 1.71);
}

TEST(Themes, AtLeastEightDarkAndLightWithDistinctNames) {
    std::set<std::string_view> names;
    int dark = 0;
    for (const Theme& theme : allThemes()) {
        names.insert(theme.name);
        dark += theme.dark ? 1 : 0;
        // Compares addresses: the lookup must return the very element of allThemes(), not an equal
        // copy.
        EXPECT_EQ(findTheme(theme.name), &theme);
    }
    EXPECT_GE(names.size(), 8u);
    // The set drops repeated names, so equal sizes prove that the names are distinct.
    EXPECT_EQ(names.size(), allThemes().size());
    EXPECT_GE(dark, 2);
    // The cast keeps the subtraction signed; with eight themes, seven of them dark, it gives 1 and
    // the check fails.
    EXPECT_GE(static_cast<int>(allThemes().size()) - dark, 2);
    EXPECT_FALSE(findTheme("auto"));
}

TEST(Themes, EveryColourIsReadableInEveryDepth) {
    for (const Theme& theme : allThemes()) {
        EXPECT_GE(contrastRatio(theme.foreground, theme.background), kMinContrast) << theme.name;
        for (ColorDepth depth : kDepths) {
            const std::string where = std::string(theme.name) + " depth " + depthName(depth);
            for (int color = 0; color < 16; ++color) {
                const TerminalColor shown = textColor(theme, color, depth);
                EXPECT_GE(contrastRatio(shown.rgb, theme.background), kMinContrast)
                    << where << " colour " << color;
                // In 256 colours the index must be 16 to 255, because terminals let users redefine
                // the first sixteen entries and a ratio computed for those would not hold.
                const int low = depth == ColorDepth::Ansi16 ? 0 : 16;
                const int high = depth == ColorDepth::Ansi16 ? 16 : 256;
                if (depth != ColorDepth::TrueColor) {
                    EXPECT_TRUE(shown.index >= low && shown.index < high) << where;
                }
                // Starts at 1, as text on the theme's own background is checked above. Both
                // colours are taken at the same depth, so the pair compared is the one shown
                // together.
                for (int background = 1; background < 16; ++background) {
                    EXPECT_GE(contrastRatio(textOnBackground(theme, color, background, depth).rgb,
                                            backgroundColor(theme, background, depth).rgb),
                              kMinContrast)
                        << where << " colour " << color << " on " << background;
                }
            }
            EXPECT_GE(contrastRatio(gutterColor(theme, depth).rgb, theme.background), kMinContrast)
                << where;
        }
        // In 24-bit colour a theme shows its own hues, not a palette's.
        for (int color = 0; color < 16; ++color) {
            // Equality is exact, so a hue with too little contrast has to be changed in the
            // theme's table; textColor cannot adjust it at this depth.
            const Rgb hue = textColor(theme, color, ColorDepth::TrueColor).rgb;
            EXPECT_TRUE(hue.r == theme.text[color].r && hue.g == theme.text[color].g &&
                        hue.b == theme.text[color].b)
                << theme.name << " " << color;
        }
    }
}

// Text-mode numbers hold red in bit 2 and blue in bit 0, the reverse of the terminal's order: 14
// is bright plus 6 (red and green), which becomes 3 and so 93; 12 is bright plus 4, which becomes
// 1 and so 91.
TEST(Themes, SixteenColoursKeepTheirMeaningWhereReadable) {
    // On a dark background keywords stay yellow (93) and strings light red (91).
    EXPECT_EQ(sgrForeground(textColor(defaultDarkTheme(), 14, ColorDepth::Ansi16), ColorDepth::Ansi16), "93");
    EXPECT_EQ(sgrForeground(textColor(defaultDarkTheme(), 12, ColorDepth::Ansi16), ColorDepth::Ansi16), "91");
    // On white xterm's yellow is unreadable; keywords take a readable colour instead.
    EXPECT_NE(sgrForeground(textColor(defaultLightTheme(), 14, ColorDepth::Ansi16), ColorDepth::Ansi16), "93");
    EXPECT_NE(sgrForeground(textColor(defaultLightTheme(), 14, ColorDepth::Ansi16), ColorDepth::Ansi16), "33");
}

TEST(Themes, DepthFromTheWordsAndTheEnvironment) {
    EXPECT_EQ(parseColorDepth("16"), ColorDepth::Ansi16);
    EXPECT_EQ(parseColorDepth("256"), ColorDepth::Ansi256);
    EXPECT_EQ(parseColorDepth("24bit"), ColorDepth::TrueColor);
    EXPECT_FALSE(parseColorDepth("8"));
    // A null pointer means the variable is unset, which is a different case from the empty string.
    struct Case {
        const char* colorTerm;
        const char* term;
        ColorDepth depth;
    } cases[] = {
        {"truecolor", "xterm", ColorDepth::TrueColor},
        {"24bit", "dumb", ColorDepth::TrueColor},
        {nullptr, "xterm-256color", ColorDepth::Ansi256},
        {"", "screen-256color", ColorDepth::Ansi256},
        {nullptr, "xterm", ColorDepth::Ansi16},
        {nullptr, nullptr, ColorDepth::Ansi16},
    };
    for (const Case& c : cases) {
        // Each row sets or clears both variables, or the "24bit" of the second row would still
        // decide the third. The last row leaves both unset for whatever runs later in this
        // process.
        c.colorTerm ? ::setenv("COLORTERM", c.colorTerm, 1) : ::unsetenv("COLORTERM");
        c.term ? ::setenv("TERM", c.term, 1) : ::unsetenv("TERM");
        EXPECT_EQ(depthFromEnvironment(), c.depth) << (c.colorTerm ? c.colorTerm : "-") << " "
                                                   << (c.term ? c.term : "-");
    }
}

}  // namespace
}  // namespace kestrel
