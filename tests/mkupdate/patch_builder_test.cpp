// The patch builder: every patch must rebuild the new file exactly, stay small for the edits that
// patches exist for, and use only what the command encoding can say.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "applier/patch_command.h"
#include "mkupdate/gap_aligner.h"
#include "mkupdate/line_diff.h"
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

// The commands of a well-formed patch, in order, without the end marker.
std::vector<applier::PatchCommand> commandsOf(const Bytes &patch) {
    std::vector<applier::PatchCommand> commands;
    size_t at = 0;
    while (at < patch.size()) {
        applier::PatchCommand c;
        if (applier::BeginPatchCommand(patch[at++], &c)) {
            applier::FinishPatchCommand(&patch[at], &c);
            at += 2;
            if (c.end) break;
        }
        commands.push_back(c);
        if (applier::PatchCarriesData(c.kind)) at += c.length;
    }
    return commands;
}

// Two commands of one kind in a row are one command cut in two (a command says at most 65535
// bytes, so only a full one may be followed by its own kind; in a binary patch also a full
// one-byte command of 63, followed by the rest of at most 63).
void expectNoCommandCutInTwo(const Bytes &patch) {
    const std::vector<applier::PatchCommand> commands = commandsOf(patch);
    for (size_t k = 1; k < commands.size(); ++k) {
        if (commands[k].kind == commands[k - 1].kind && commands[k - 1].length != 65535u) {
            EXPECT_EQ(commands[k - 1].length, 63u) << "kind " << int(commands[k].kind) << ", command " << k;
            EXPECT_LE(commands[k].length, 63u) << "kind " << int(commands[k].kind) << ", command " << k;
        }
    }
}

TEST(PatchBuilder, RebuildsTheNewFileWithASmallPatch) {
    for (const PatchCase &c : cases()) {
        SCOPED_TRACE(c.name);
        Bytes patch = buildPatch(c.old, c.neu);
        EXPECT_EQ(rebuilt(c.old, patch), c.neu);
        EXPECT_LE(patch.size(), c.maxPatch);
        expectNoCommandCutInTwo(patch);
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

// A command of 64 to 126 bytes: in a binary patch two one-byte commands (63 and the rest), in
// text one of the three-byte form.
TEST(PatchBuilder, MidLengthsTakeTwoShortCommandsInBinaryPatches) {
    struct Case {
        const char *name;
        bool binary;
        size_t at;  // the one byte changed
        Bytes expectedFront;
    };
    for (const Case &c : {Case{"binary, 100", true, 100, {0x7F, 0x40 | 37, 0xC1}},
                          Case{"binary, 126", true, 126, {0x7F, 0x7F, 0xC1}},
                          Case{"binary, 127", true, 127, {0x40, 127, 0, 0xC1}},
                          Case{"text, 100", false, 100, {0x40, 100, 0, 0xC1}}}) {
        SCOPED_TRACE(c.name);
        Bytes old = c.binary ? randomBytes(4000, 9) : textLines(0, 100);
        if (c.binary) old[2000] = 0;  // a NUL: binary
        Bytes neu = old;
        neu[c.at] ^= 0x20;
        const Bytes patch = buildPatch(old, neu);
        EXPECT_EQ(rebuilt(old, patch), neu);
        ASSERT_GE(patch.size(), c.expectedFront.size());
        EXPECT_EQ(Bytes(patch.begin(), patch.begin() + c.expectedFront.size()), c.expectedFront);
        expectNoCommandCutInTwo(patch);
    }
}

// Bytes the patch carries (Insert and Replace): what the update has to send literally.
size_t literalBytes(const Bytes &patch) {
    size_t literals = 0;
    for (const applier::PatchCommand &c : commandsOf(patch))
        if (applier::PatchCarriesData(c.kind)) literals += c.length;
    return literals;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines) s += l;
    return s;
}

// Text where many lines look alike: a new line among them must cost its own bytes and no more,
// however many near-copies of it stand around (byte anchors used to be drawn to a look-alike and
// lose the alignment for hundreds of bytes).
// Binary: a region where every seventh byte changed (no anchor fits between the changes) and
// five bytes were inserted in its middle. Its back half must still be paired with the old bytes
// that end the gap, not with those the front left off at, or it becomes all literals.
TEST(PatchBuilder, LargeBinaryGapPairsItsBackWithTheGapsEnd) {
    const Bytes old = randomBytes(300000, 8);
    Bytes neu = old;
    for (size_t at = 1000; at < 3000; at += 7) neu[at] ^= 0x5A;
    const Bytes five = bytesOf("12345");
    neu.insert(neu.begin() + 2000, five.begin(), five.end());
    const Bytes patch = buildPatch(old, neu);
    EXPECT_EQ(rebuilt(old, patch), neu);
    EXPECT_LT(literalBytes(patch), 2000u / 7 + 5 + 40);
}

// Binary: 120 bytes where every fifth byte changed (no anchor fits between the changes), with two
// bytes inserted after the first 40 and two removed after 80: the gap has as many bytes on each
// side, and paired in place its middle third would be all literals. Aligned, the patch carries
// the changed bytes and the two inserted ones, and copies the rest around them.
TEST(PatchBuilder, BinaryGapShiftedInItsMiddleIsAligned) {
    const Bytes old = randomBytes(20000, 12);
    Bytes neu = old;
    for (size_t at = 10000; at < 10120; at += 5) neu[at] ^= 0x5A;
    neu.erase(neu.begin() + 10080, neu.begin() + 10082);
    const Bytes two = bytesOf("ab");
    neu.insert(neu.begin() + 10040, two.begin(), two.end());
    const Bytes patch = buildPatch(old, neu);
    EXPECT_EQ(rebuilt(old, patch), neu);
    EXPECT_LE(literalBytes(patch), 120u / 5 + 2 + 8);
}

TEST(PatchBuilder, LiteralBytesStayCloseToWhatChanged) {
    std::vector<std::string> defines, structs;
    for (int i = 0; i < 40; ++i)
        defines.push_back("#define FEATURE_FLAG_" + std::string(1, char('A' + i % 26)) + std::to_string(i) +
                          "\t\t(1U << " + std::to_string(i % 32) + ")\n");
    for (int i = 0; i < 400; ++i)
        structs.push_back(i % 8 == 0 ? "struct record_" + std::to_string(i) + " {\n" : i % 8 == 7 ? "};\n" : "\t__u32 field;\n");
    struct Case {
        const char *name;
        std::vector<std::string> old, neu;
        size_t maxLiterals;
    };
    std::vector<Case> table;
    auto edited = [](std::vector<std::string> lines, size_t at, std::vector<std::string> insert, size_t remove) {
        lines.erase(lines.begin() + long(at), lines.begin() + long(at + remove));
        lines.insert(lines.begin() + long(at), insert.begin(), insert.end());
        return lines;
    };
    const std::string flag = "#define FEATURE_FLAG_NO_WAIT\t\t(1U << 17)\n";
    table.push_back({"look-alike line inserted", defines, edited(defines, 20, {flag}, 0), flag.size()});
    table.push_back({"two look-alikes inserted", defines, edited(edited(defines, 30, {flag}, 0), 5, {flag}, 0),
                     2 * flag.size()});
    table.push_back({"short line among repeats", structs, edited(structs, 201, {"\t__u32 :32;\n"}, 0), 12});
    table.push_back({"line removed among repeats", structs, edited(structs, 100, {}, 1), 0});
    table.push_back({"one number changed", defines, edited(defines, 12, {"#define FEATURE_FLAG_M12\t\t(1U << 21)\n"}, 1), 2});
    table.push_back({"last line changed", defines, edited(defines, 39, {"#define FEATURE_FLAG_N39\t\t(1U << 7)"}, 1), 2});
    table.push_back({"first line replaced", defines, edited(defines, 0, {"/* flags */\n"}, 1), 12});
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        const Bytes old = bytesOf(joined(c.old)), neu = bytesOf(joined(c.neu));
        const Bytes patch = buildPatch(old, neu);
        EXPECT_EQ(rebuilt(old, patch), neu);
        EXPECT_LE(literalBytes(patch), c.maxLiterals);
    }
}

// The line runs: whole lines, equal, rising in both files; and as much of the new file as the
// edits leave, wherever the edits stand (at either end, in the middle, between repeated lines).
TEST(LineDiff, RunsCoverTheUnchangedLines) {
    auto lines = [](std::initializer_list<const char *> l) {
        std::string s;
        for (const char *x : l) s += x;
        return s;
    };
    struct Case {
        const char *name;
        std::string old, neu;
        size_t covered;  // bytes of the new file in runs
    };
    const std::string repeated(2000, 'x');
    const Case table[] = {
        {"equal", lines({"a\n", "b\n", "c\n"}), lines({"a\n", "b\n", "c\n"}), 6},
        {"inserted in the middle", lines({"a\n", "b\n", "c\n"}), lines({"a\n", "b\n", "new\n", "c\n"}), 6},
        {"first line changed", lines({"one\n", "b\n", "c\n"}), lines({"two\n", "b\n", "c\n"}), 4},
        {"last line without newline", lines({"a\n", "b\n", "c"}), lines({"a\n", "b\n", "d"}), 4},
        {"block moved down", lines({"m1\n", "m2\n", "k1\n", "k2\n", "k3\n"}),
         lines({"k1\n", "k2\n", "k3\n", "m1\n", "m2\n"}), 9},
        {"between repeated lines", lines({"r\n", "r\n", "u\n", "r\n", "r\n"}), lines({"r\n", "r\n", "r\n", "r\n"}), 8},
        {"one long line", repeated, repeated + "y", 0},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        const Bytes old = bytesOf(c.old), neu = bytesOf(c.neu);
        uint64_t newAt = 0, oldAt = 0, covered = 0;
        for (const Match &m : lineRuns(old, neu)) {
            ASSERT_GE(m.newStart, newAt);
            ASSERT_GE(m.oldStart, oldAt);
            ASSERT_LE(m.newStart + m.length, neu.size());
            ASSERT_LE(m.oldStart + m.length, old.size());
            EXPECT_TRUE(std::equal(old.begin() + long(m.oldStart), old.begin() + long(m.oldStart + m.length),
                                   neu.begin() + long(m.newStart)));
            EXPECT_TRUE(m.newStart == 0 || neu[m.newStart - 1] == '\n') << "a run starts inside a line";
            newAt = m.newStart + m.length;
            oldAt = m.oldStart + m.length;
            covered += m.length;
        }
        EXPECT_EQ(covered, c.covered);
    }
}

// Random edits of text full of repeated lines: every patch rebuilds its new file, in commands
// that are never needlessly cut.
TEST(PatchBuilder, RandomTextEditsRoundTrip) {
    std::mt19937_64 rng(11);
    const char *const words[] = {"\t__u32 field;\n", "};\n", "#define X 1\n", "\n", "int f(void);\n"};
    for (int round = 0; round < 200; ++round) {
        std::string old;
        for (int i = 0, n = int(rng() % 300); i < n; ++i) old += words[rng() % 5];
        std::string neu = old;
        for (int e = 0, edits = int(rng() % 6); e < edits && !neu.empty(); ++e) {
            size_t at = rng() % neu.size(), n = rng() % 20;
            if (rng() % 2) neu.erase(at, n);
            else neu.insert(at, words[rng() % 5]);
        }
        SCOPED_TRACE(round);
        Bytes patch = buildPatch(bytesOf(old), bytesOf(neu));
        EXPECT_EQ(rebuilt(bytesOf(old), patch), bytesOf(neu));
        expectNoCommandCutInTwo(patch);
    }
}

// The price of a gap's commands: each command, plus each literal at its price.
uint64_t priced(const std::vector<GapCommand> &commands, const uint8_t *neu, const PatchPrices &prices) {
    uint64_t total = 0;
    for (const GapCommand &c : commands) {
        total += prices.command[c.kind >> 6];
        if (applier::PatchCarriesData(c.kind))
            for (uint64_t k = 0; k < c.length; ++k) total += prices.of[neu[k]];
        if (c.kind != applier::PatchSkip) neu += c.length;
    }
    return total;
}

// The aligned gap rebuilds the new bytes, reads no old byte beyond the gap, and never costs more
// than sending the gap as one Replace with the rest inserted or passed over.
TEST(GapAligner, RebuildsTheGapAndBeatsTheNaiveCommands) {
    std::mt19937_64 rng(5);
    for (int round = 0; round < 300; ++round) {
        Bytes old(rng() % 40), neu;
        for (auto &b : old) b = uint8_t('a' + rng() % 4);
        for (uint8_t b : old) {
            if (rng() % 5 == 0) continue;
            neu.push_back(rng() % 6 == 0 ? uint8_t('a' + rng() % 4) : b);
            if (rng() % 8 == 0) neu.push_back(uint8_t('e' + rng() % 3));
        }
        const bool openEnd = round % 2;
        const PatchPrices prices(neu);
        SCOPED_TRACE(round);
        const std::vector<GapCommand> commands =
            alignGap(old.data(), old.size(), neu.data(), neu.size(), openEnd, prices);
        Bytes made;
        uint64_t oldAt = 0, newAt = 0;
        for (const GapCommand &c : commands) {
            ASSERT_GT(c.length, 0u);
            if (c.kind == applier::PatchCopy)
                made.insert(made.end(), old.begin() + long(oldAt), old.begin() + long(oldAt + c.length));
            if (applier::PatchCarriesData(c.kind))
                made.insert(made.end(), neu.begin() + long(newAt), neu.begin() + long(newAt + c.length));
            if (applier::PatchReadsOld(c.kind)) oldAt += c.length;
            if (c.kind != applier::PatchSkip) newAt += c.length;
            ASSERT_LE(oldAt, old.size());
        }
        EXPECT_EQ(made, neu);
        if (!openEnd) {
            EXPECT_EQ(oldAt, old.size());
        }
        const uint64_t paired = std::min(old.size(), neu.size());
        std::vector<GapCommand> naive;
        if (paired) naive.push_back({applier::PatchReplace, paired});
        if (neu.size() > paired) naive.push_back({applier::PatchInsert, neu.size() - paired});
        if (old.size() > paired && !openEnd) naive.push_back({applier::PatchSkip, old.size() - paired});
        EXPECT_LE(priced(commands, neu.data(), prices), priced(naive, neu.data(), prices));
    }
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
