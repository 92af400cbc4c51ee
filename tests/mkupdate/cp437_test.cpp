// Names and titles in update files are code page 437.
#include <gtest/gtest.h>

#include "mkupdate/cp437.h"

namespace mkupdate {
namespace {

TEST(Cp437, ConvertsWhatItCanAndRefusesTheRest) {
    struct Case {
        const char *utf8;
        std::optional<std::string> cp437;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xC3\xA9", std::string("caf\x82")},        // é
        {"\xE2\x89\xA1\xE2\x89\xA1>>", std::string("\xF0\xF0>>")},  // ≡
        {"\xC2\xA0", std::string("\xFF")},              // no-break space, the last byte
        {"\xE6\x97\xA5", std::nullopt},                 // a CJK character
        {"tab\there", std::nullopt},                    // control character
        {"bad\xC3", std::nullopt},                      // cut UTF-8
        {"\xC0\xAF", std::nullopt},                     // overlong form
        {"\xE0\x82\xA2", std::nullopt},                 // ¢ in three bytes: overlong too
        {"\xC3\x29", std::nullopt},                     // é cut by a byte that does not continue it
        {"\xE2\x96", std::nullopt},                     // ▒ cut at the end
        {"\xC2\xA1\xE2\x8C\x90", std::string("\xAD\xA9")}, // ¡ then ⌐: two lengths in a row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8ToCp437(c.utf8), c.cp437);
        if (c.cp437) {
            EXPECT_EQ(cp437ToUtf8(*c.cp437), c.utf8);
        }
    }
}

// Every byte of the upper half goes to its UTF-8 form and back to itself.
TEST(Cp437, EveryUpperHalfByteRoundTrips) {
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b) all += static_cast<char>(b);
    const std::string utf8 = cp437ToUtf8(all);
    EXPECT_GT(utf8.size(), 2 * all.size());
    EXPECT_EQ(utf8ToCp437(utf8), all);
}

}  // namespace
}  // namespace mkupdate
