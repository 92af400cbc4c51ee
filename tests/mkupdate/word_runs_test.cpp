// Text whose lines are no units of editing: an index of one long line, or lines that every one
// changed (a renamed name on each). The word runs must anchor inside the lines, so that a patch
// carries about the words that changed and not the lines around them.
#include <gtest/gtest.h>

#include <algorithm>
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

// One line of entries ("title": [[doc, "anchor"]]) whose order a new build shuffled: runs of
// the new order's groups of entries, each moved past its neighbours. Bytes like `"]], "` stand
// in every entry: a walk that copies each such scrap from wherever it stands ahead jumps past
// the entries still to come and pays commands for a few bytes each.
TEST(WordRuns, ReorderedEntriesOnOneLineKeepTheirGroupsWhole) {
    std::mt19937 rng(9);
    std::vector<std::string> entries;
    for (int n = 0; n < 3000; ++n)
        entries.push_back("\"Title " + std::to_string(rng() % 100000) + "\": [[" +
                          std::to_string(rng() % 500) + ", \"anchor-" + std::to_string(n) + "\"]], ");
    std::string old = "Search.setIndex({\"alltitles\": {", neu = old;
    for (const std::string &e : entries) old += e;
    // Groups of 5 to 20 entries, each swapped with the group after it: a forward walk copies one
    // of the two and carries the other, at best the shorter.
    size_t swaps = 0, shorterBytes = 0;
    for (size_t at = 0; at < entries.size(); ++swaps) {
        const size_t a = 5 + rng() % 16, b = 5 + rng() % 16;
        const size_t end = std::min(entries.size(), at + a + b);
        size_t bytesA = 0, bytesB = 0;
        for (size_t k = at; k < end; ++k) (k < at + a ? bytesA : bytesB) += entries[k].size();
        shorterBytes += std::min(bytesA, bytesB);
        std::rotate(entries.begin() + long(at), entries.begin() + long(std::min(end, at + a)),
                    entries.begin() + long(end));
        at = end;
    }
    for (const std::string &e : entries) neu += e;
    old += "}})";
    neu += "}})";
    const Bytes o = bytesOf(old), n = bytesOf(neu);
    const Bytes patch = buildPatch(o, n);
    Bytes out;
    ASSERT_TRUE(applyPatch(o, patch, out));
    EXPECT_TRUE(out == n);
    size_t commands = 0;
    for (size_t at = 0; at < patch.size(); ++commands) {
        applier::PatchCommand c;
        if (applier::BeginPatchCommand(patch[at++], &c)) {
            applier::FinishPatchCommand(&patch[at], &c);
            at += 2;
            if (c.end) break;
        }
        if (applier::PatchCarriesData(c.kind)) at += c.length;
    }
    // 1065 commands and 41288 literal bytes for 117 swaps (45251 bytes in the shorter groups);
    // a chain that took every scrap made 2547 commands for 34533 literal bytes.
    EXPECT_LT(commands, swaps * 12);
    EXPECT_LE(literalBytes(patch), shorterBytes);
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
