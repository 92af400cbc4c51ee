// The patch builder: every patch must rebuild the new file exactly, stay small for the edits that
// patches exist for, and use only what the command encoding can say.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mkupdate/patch_builder.h"

namespace mkupdate {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

Bytes randomBytes(size_t n, uint64_t seed) {
    std::mt19937_64 rng(seed);
    Bytes b(n);
    for (auto &x : b) x = static_cast<uint8_t>(rng());
    return b;
}

Bytes textLines(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += "line number " + std::to_string(i) + " of some source file;\n";
    return bytesOf(s);
}

Bytes rebuilt(const Bytes &old, const Bytes &patch) {
    Bytes out;
    EXPECT_TRUE(applyPatch(old, patch, out));
    return out;
}

struct PatchCase {
    const char *name;
    Bytes old;
    Bytes neu;
    size_t maxPatch;  // the patch must not be larger
};

std::vector<PatchCase> cases() {
    Bytes big = randomBytes(300000, 1);
    Bytes edited = big;
    for (size_t at : {1000u, 50000u, 123457u, 299000u}) edited[at] ^= 0x5A;
    Bytes grown = big;
    grown.insert(grown.begin() + 150000, 5000, 'x');
    Bytes shrunk = big;
    shrunk.erase(shrunk.begin() + 10000, shrunk.begin() + 90000);
    Bytes moved;  // the second half first: only one half can be copied in a forward walk
    moved.insert(moved.end(), big.begin() + 150000, big.end());
    moved.insert(moved.end(), big.begin(), big.begin() + 150000);
    Bytes text = textLines(0, 3000);
    Bytes textEdited = textLines(0, 1000);
    Bytes middle = bytesOf("a new line in the middle\n");
    textEdited.insert(textEdited.end(), middle.begin(), middle.end());
    Bytes rest = textLines(1005, 3000);
    textEdited.insert(textEdited.end(), rest.begin(), rest.end());
    return {
        {"both empty", {}, {}, 3},
        {"old empty", {}, bytesOf("hello"), 9},
        {"new empty", bytesOf("hello"), {}, 3},
        {"equal", big, big, 20},
        {"bytes flipped in place", big, edited, 80},
        {"block inserted", big, grown, 5000 + 30},
        {"block removed", big, shrunk, 30},
        {"halves swapped", big, moved, 150000 + 40},
        {"text lines replaced", text, textEdited, 100},
        {"unrelated", randomBytes(5000, 2), randomBytes(6000, 3), 6000 + 400},
        {"one byte", bytesOf("a"), bytesOf("b"), 5},
    };
}

TEST(PatchBuilder, RebuildsTheNewFileWithASmallPatch) {
    for (const PatchCase &c : cases()) {
        SCOPED_TRACE(c.name);
        Bytes patch = buildPatch(c.old, c.neu);
        EXPECT_EQ(rebuilt(c.old, patch), c.neu);
        EXPECT_LE(patch.size(), c.maxPatch);
    }
}

TEST(PatchBuilder, ChainRisesInBothFilesWithoutOverlap) {
    for (const PatchCase &c : cases()) {
        SCOPED_TRACE(c.name);
        uint64_t newAt = 0, oldAt = 0;
        for (const Match &m : findMatchChain(c.old, c.neu)) {
            EXPECT_GE(m.newStart, newAt);
            EXPECT_GE(m.oldStart, oldAt);
            ASSERT_LE(m.oldStart + m.length, c.old.size());
            ASSERT_LE(m.newStart + m.length, c.neu.size());
            EXPECT_TRUE(std::equal(c.old.begin() + m.oldStart, c.old.begin() + m.oldStart + m.length,
                                   c.neu.begin() + m.newStart));
            newAt = m.newStart + m.length;
            oldAt = m.oldStart + m.length;
        }
    }
}

// Commands longer than 65535 bytes are split, and lengths from 64 up take the long form.
TEST(PatchBuilder, LongRunsUseTheLongFormAndSplit) {
    Bytes old = randomBytes(200000, 4);
    Bytes neu = old;
    neu.insert(neu.begin(), 70000, 'q');  // an insert longer than one command can say
    Bytes patch = buildPatch(old, neu);
    ASSERT_GE(patch.size(), 3u);
    EXPECT_EQ(patch[0], 0x80);  // Insert, long form
    EXPECT_EQ(patch[1] | patch[2] << 8, 65535);
    EXPECT_EQ(rebuilt(old, patch), neu);
    // A copy of 200000 bytes takes four commands: 3 x 65535 and the rest.
    Bytes copyOnly = buildPatch(old, old);
    EXPECT_EQ(copyOnly, (Bytes{0x40, 0xFF, 0xFF, 0x40, 0xFF, 0xFF, 0x40, 0xFF, 0xFF, 0x40, 0x43, 0x0D, 0, 0, 0}));
}

TEST(PatchBuilder, ApplyRefusesMalformedPatches) {
    Bytes old = bytesOf("abcdef"), out;
    const Bytes bad[] = {
        {},                    // no end marker
        {0x47},                // copy of 7 from a 6-byte file
        {0x83, 'x'},           // insert cut short
        {0x00, 0x05},          // long length cut short
        {0x41, 0, 0, 0, 0x41}, // bytes after the end marker
    };
    for (const Bytes &p : bad) EXPECT_FALSE(applyPatch(old, p, out));
    EXPECT_TRUE(applyPatch(old, Bytes{0x42, 0xC1, 'X', 0x01, 0x80, 0x02, 0x00, 'y', 'z', 0, 0, 0}, out));
    EXPECT_EQ(out, bytesOf("abXyz"));
}

}  // namespace
}  // namespace mkupdate
