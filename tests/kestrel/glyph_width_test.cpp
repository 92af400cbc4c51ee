// Display widths as terminals count them: the generated Unicode tables, and the controls that
// are shown by their code point rather than sent to the terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "kestrel/glyphs.h"
#include "process_runner.h"

namespace kestrel_test {
namespace {

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

struct WidthCase {
    char32_t code;
    int width;        // screen columns
    const char* shown;  // nullptr: the character itself
};

void PrintTo(const WidthCase& c, std::ostream* out) {
    *out << "U+" << std::hex << static_cast<unsigned>(c.code) << std::dec << " width " << c.width;
}

class GlyphWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(GlyphWidth, IsWhatTheTerminalShows) {
    const WidthCase& row = GetParam();
    const std::string text = utf8(row.code);
    char scratch[kestrel::kGlyphScratch];
    kestrel::Glyph glyph = kestrel::glyphAt(text, 0, 0, 8, scratch);
    EXPECT_EQ(glyph.width, row.width);
    EXPECT_EQ(glyph.bytes, static_cast<int>(text.size()));
    EXPECT_EQ(std::string(glyph.shown), row.shown ? std::string(row.shown) : text);
}

std::string caseName(const testing::TestParamInfo<WidthCase>& info) {
    char name[16];
    std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(info.param.code));
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GlyphWidth,
    testing::Values(WidthCase{0x41, 1, nullptr},        // A
                    WidthCase{0xE9, 1, nullptr},        // é
                    WidthCase{0x301, 0, nullptr},       // combining acute
                    WidthCase{0x4E2D, 2, nullptr},      // 中
                    WidthCase{0xFF21, 2, nullptr},      // full-width A
                    WidthCase{0xAC00, 2, nullptr},      // 가
                    WidthCase{0x1F300, 2, nullptr},     // cyclone, the first emoji block
                    WidthCase{0x1F680, 2, nullptr},     // rocket (transport and map symbols)
                    WidthCase{0x1FA77, 2, nullptr},     // pink heart (Unicode 15)
                    WidthCase{0x1F6DC, 2, nullptr},     // wireless (Unicode 15)
                    WidthCase{0x1F321, 1, nullptr},     // thermometer: text presentation
                    WidthCase{0x200B, 0, nullptr},      // zero width space
                    WidthCase{0x200D, 0, nullptr},      // zero width joiner (emoji sequences)
                    WidthCase{0xFEFF, 0, nullptr},      // byte order mark
                    WidthCase{0x200E, 8, "<U+200E>"},   // left-to-right mark
                    WidthCase{0x200F, 8, "<U+200F>"},   // right-to-left mark
                    WidthCase{0x202A, 8, "<U+202A>"},   // embedding
                    WidthCase{0x202E, 8, "<U+202E>"},   // right-to-left override
                    WidthCase{0x2066, 8, "<U+2066>"},   // isolate
                    WidthCase{0x2069, 8, "<U+2069>"},   // pop directional isolate
                    WidthCase{0x9B, 8, "<U+009B>"}),    // C1 control sequence introducer
    caseName);

// The committed table is what the generator makes of the installed Unicode data: a table left
// behind after the data moved on fails here.
TEST(DisplayWidthTable, IsGeneratedFromTheUnicodeData) {
    ScratchDir dir;
    ProcessResult run = runProcess(
        {"/bin/sh", "-c",
         "\"$0\" > \"$1\"", TEST_SOURCE_DIR "/../../scripts/gen-display-widths",
         (dir / "table.h").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(dir / "table.h"),
              readFile(TEST_SOURCE_DIR "/../../kestrel/display_width_table.h"));
}

}  // namespace
}  // namespace kestrel_test
