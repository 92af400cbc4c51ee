// Names in messages: a name that could drive the terminal is written in $'...' form with escapes
// (as GNU coreutils write it), any other in plain single quotes.
#include "tools/options/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tool_options {
namespace {

TEST(QuotedName, EscapesWhatATerminalWouldObey) {
    struct Case {
        std::string name;
        std::string quoted;
    } cases[] = {
        {"notes.txt", "'notes.txt'"},
        {"with blank", "'with blank'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},  // printable UTF-8 stays as it is
        {"\x1b]0;PWNED\a\x1b[2Jx", "$'\\033]0;PWNED\\a\\033[2Jx'"},
        {"a\nb\tc\rd", "$'a\\nb\\tc\\rd'"},
        {"del\x7f", "$'del\\177'"},
        // A C1 control written in UTF-8 (U+009B, a CSI to some terminals) and a lone byte.
        {"x\xc2\x9b" "2J", "$'x\\302\\2332J'"},
        {"bad\xff", "$'bad\\377'"},
        // Inside $'...' a quote and a backslash are escaped too.
        {"it's\n\\", "$'it\\'s\\n\\\\'"},
        {"", "''"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quoteName(c.name), c.quoted);
        // Never a control byte in what reaches the terminal.
        for (char ch : quoteName(c.name)) EXPECT_FALSE(ch >= 0 && ch < 0x20) << c.quoted;
    }
    EXPECT_EQ(visibleControls("x.hrc:3: cannot include file 'a\x1b[2Jb'"),
              "x.hrc:3: cannot include file 'a\\033[2Jb'");
    EXPECT_EQ(visibleControls("caf\xc3\xa9 \\ \xff"), "caf\xc3\xa9 \\ \\377");
    EXPECT_EQ(harmlessName("notes.txt"), "notes.txt");
    EXPECT_EQ(harmlessName("a\x1b"), "$'a\\033'");
}

}  // namespace
}  // namespace tool_options
