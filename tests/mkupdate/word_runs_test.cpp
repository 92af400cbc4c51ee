// Text whose lines are no units of editing: an index of one long line, or lines that every one
// changed (a renamed name on each). The word runs must anchor inside the lines, so that a patch
// carries about the words that changed and not the lines around them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "applier/patch_command.h"
#include "mkupdate/line_diff.h"
#include "mkupdate/patch_builder.h"

namespace mkupdate {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The bytes that the patch's Insert and Replace commands carry.
uint64_t literalBytes(const Bytes &patch) {
    uint64_t literals = 0;
    for (size_t at = 0; at < patch.size();) {
        applier::PatchCommand c;
        if (applier::BeginPatchCommand(patch[at++], &c)) {
            applier::FinishPatchCommand(&patch[at], &c);
            at += 2;
            if (c.end) break;
        }
        if (applier::PatchCarriesData(c.kind)) {
            literals += c.length;
            at += c.length;
        }
    }
    return literals;
}

struct TextPair {
    const char *name;
    std::string old, neu;
    uint64_t changedBytes;  // the bytes of the words that differ, in the new text
};

// One line: entries [doc, "idN"] whose anchors were renumbered where entries were inserted
// (every N after the insertion one higher); the doc numbers of a few entries changed too.
TextPair renumberedIndex() {
    std::mt19937 rng(5);
    TextPair p{"renumbered index on one line", "Search.setIndex({\"alltitles\": {", "", 0};
    p.neu = p.old;
    int shift = 0;
    for (int n = 0; n < 6000; ++n) {
        const int doc = int(rng() % 500);
        const bool changedDoc = rng() % 60 == 0;
        p.old += "\"T" + std::to_string(n) + "\": [[" + std::to_string(doc) + ", \"id" +
                 std::to_string(n) + "\"]], ";
        if (rng() % 200 == 0) {
            ++shift;
            p.neu += "\"New\": [[7, \"id" + std::to_string(n + shift - 1) + "\"]], ";
            p.changedBytes += 24;
        }
        const std::string id = std::to_string(n + shift);
        p.neu += "\"T" + std::to_string(n) + "\": [[" + std::to_string(changedDoc ? doc + 1 : doc) +
                 ", \"id" + id + "\"]], ";
        p.changedBytes += (changedDoc ? 5 : 0) + (shift ? id.size() + 5 : 0);
    }
    p.old += "}})";
    p.neu += "}})";
    return p;
}

// Many lines, each with a name renamed, every other one with a second name made longer: no line
// stays equal, what stays between the changes is shorter than any byte anchor, and the lines
// drift out of step with the old ones.
TextPair renamedEverywhere() {
    TextPair p{"names renamed on every line", "", "", 0};
    for (int n = 0; n < 4000; ++n) {
        const std::string k = std::to_string(n);
        p.old += "a" + k + "=b" + k + "+c;\n";
        p.neu += "x" + k + "=b" + k + (n % 2 ? "+dd;\n" : "+c;\n");
        p.changedBytes += n % 2 ? 3 : 1;  // "x", "dd"
    }
    return p;
}

TEST(WordRuns, PatchCarriesAboutTheChangedWords) {
    for (const TextPair &p : {renumberedIndex(), renamedEverywhere()}) {
        SCOPED_TRACE(p.name);
        const Bytes old = bytesOf(p.old), neu = bytesOf(p.neu);
        const Bytes patch = buildPatch(old, neu);
        Bytes out;
        ASSERT_TRUE(applyPatch(old, patch, out));
        EXPECT_TRUE(out == neu);
        EXPECT_LE(literalBytes(patch), p.changedBytes * 2);
    }
}

TEST(WordRuns, RunsAreWholeEqualWordsRisingInBothFiles) {
    const TextPair p = renamedEverywhere();
    const Bytes old = bytesOf(p.old), neu = bytesOf(p.neu);
    const std::vector<Match> runs = wordRuns(old, neu);
    ASSERT_FALSE(runs.empty());
    uint64_t newAt = 0, oldAt = 0, covered = 0;
    for (const Match &m : runs) {
        EXPECT_GE(m.newStart, newAt);
        EXPECT_GE(m.oldStart, oldAt);
        EXPECT_TRUE(std::equal(old.begin() + long(m.oldStart),
                               old.begin() + long(m.oldStart + m.length),
                               neu.begin() + long(m.newStart)));
        newAt = m.newStart + m.length;
        oldAt = m.oldStart + m.length;
        covered += m.length;
    }
    uint64_t kept = 0;  // every "b12+" and every other "c;\n"
    for (int n = 0; n < 4000; ++n) kept += std::to_string(n).size() + 2 + (n % 2 ? 0 : 3);
    EXPECT_EQ(covered, kept);
}

}  // namespace
}  // namespace mkupdate
