// Finding a patch. Three kinds of candidate runs are gathered: runs of whole equal lines and, in
// text the lines leave unmatched, of equal words (line_diff.h), and byte runs from old-file
// anchors (anchor_index.h) found by a walk over the new file: at each position the candidates
// nearest the old place the walk stands at are tried first, so that in a file whose content
// repeats the walk keeps to its own copy. The runs are then chained: the heaviest chain that
// rises in both files wins (a weighted longest-increasing-subsequence over the runs). Large gaps
// between chained runs get a second, finer look; each small gap is aligned byte by byte at the
// least packed price (gap_aligner.h), and what is left of a large one becomes Replace, Insert or
// Skip.
#include "mkupdate/patch_builder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <queue>

#include "applier/patch_command.h"
#include "lh5/common_run.h"
#include "mkupdate/anchor_index.h"
#include "mkupdate/gap_aligner.h"
#include "mkupdate/line_diff.h"

namespace mkupdate {
namespace {

// Candidates tried per position: ahead of the walk (nearest first) and behind it (nearest
// first; a block that moved back, or the way back after a wrong turn).
constexpr size_t kTriesAhead = 24;
constexpr size_t kTriesBehind = 4;
// Candidates are measured up to this length: two runs that both reach it are both long, and the
// one nearer the walk is taken. Only the chosen one is measured to its end.
constexpr uint64_t kMeasureCap = uint64_t(1) << 16;
constexpr unsigned kCoarseWidth = 16;  // anchor width over whole files
constexpr unsigned kFineWidth = 8;     // anchor width inside gaps
constexpr uint64_t kFineGapLimit = uint64_t(1) << 22;
constexpr uint64_t kMaxSamples = uint64_t(1) << 23;  // bounds the index's memory
// Percent of the new file's middle in equal lines above which the byte anchors are not looked
// up over the whole file (they add 0.3% on the gcc tree there, at a quarter of the build time);
// the gaps between the lines still get the finer look.
constexpr uint64_t kLinesEnough = 95;
// Gaps between equal lines shorter than this on either side are left to the anchors and the
// byte alignment: word runs in the gaps of small edits split their commands (linux-libc-dev
// 3239 -> 3262 bytes with 32 here, 3239 with 1024; the gcc tree 179194 and 179267 bytes).
constexpr uint64_t kWordGapMin = 1024;
// In text of long lines (at least kLongLine bytes a line in the new file's middle: an index or
// a data file on one line) each run weighs in the chain by its length less this many bytes. Where
// entries were reordered, runs of a few bytes ("]], \"", a number) stand in many places; the
// heaviest chain by length took them all, jumping ahead in the old file for each and passing over
// what the next entries could have copied, and each costs commands worth more than its bytes.
// searchindex.js 56059 -> 53352 bytes (16: 53530, 32: 53373); in line-edited text and in
// binaries the same weighing costs (gcc tree 179271 -> 183219, libssl3 592622 -> 605239).
constexpr uint64_t kLongLineRunPenalty = 24;
constexpr uint64_t kLongLine = 4096;

using applier::kPatchMaxLength;
constexpr uint8_t KindSkip = applier::PatchSkip, KindCopy = applier::PatchCopy,
                  KindInsert = applier::PatchInsert, KindReplace = applier::PatchReplace;

struct Range {
    uint64_t begin;
    uint64_t end;
    uint64_t size() const { return end - begin; }
};

// Collects candidate runs of newRange that also stand in oldRange.
class RunCollector {
public:
    RunCollector(std::span<const uint8_t> old, std::span<const uint8_t> neu, Range oldRange,
                 Range newRange, unsigned width, uint64_t step)
        : old_(old.data()),
          new_(neu.data()),
          oldRange_(oldRange),
          newRange_(newRange),
          index_(old.data(), oldRange.begin, oldRange.end, width, step),
          width_(width) {}

    std::vector<Match> collect() {
        std::vector<Match> runs;
        if (index_.empty() || newRange_.size() < width_) return runs;
        const RollingHash &hash = index_.hash();
        lastNewEnd_ = newRange_.begin;
        lastOldEnd_ = oldRange_.begin;
        uint64_t i = newRange_.begin;
        uint64_t h = hash.of(new_ + i);
        while (i + width_ <= newRange_.end) {
            const Choice choice = choose(i, h);
            if (choice.inOrder.length == 0 && choice.any.length == 0) {
                if (i + width_ >= newRange_.end) break;
                h = hash.roll(h, new_[i], new_[i + width_]);
                ++i;
                continue;
            }
            // The run in order is kept even when a longer one lies behind the walk: the chain
            // weighs both, and the walk goes on from the one that keeps its place unless the
            // other is more than twice as long (the walk took a wrong turn before).
            Match chosen = choice.inOrder;
            if (chosen.length == 0 || choice.any.length > chosen.length * 2) chosen = choice.any;
            for (const Match *m : {&choice.inOrder, &choice.any}) {
                if (m->length && (m == &choice.inOrder || m->oldStart != choice.inOrder.oldStart))
                    runs.push_back(finished(*m, i));
            }
            chosen = finished(chosen, i);
            lastNewEnd_ = chosen.newStart + chosen.length;
            lastOldEnd_ = chosen.oldStart + chosen.length;
            i = lastNewEnd_;
            if (i + width_ <= newRange_.end) h = hash.of(new_ + i);
        }
        return runs;
    }

private:
    // The longest run through new position i ahead of the walk (ties: the nearest, the place
    // that continues the walk in step first) and the longest anywhere.
    struct Choice {
        Match inOrder{0, 0, 0};
        Match any{0, 0, 0};
        uint64_t inOrderForward = 0, anyForward = 0;
    };
    Choice choose(uint64_t i, uint64_t h) const {
        Choice c;
        auto consider = [&](uint64_t p) {
            if (p < oldRange_.begin || p + width_ > oldRange_.end) return;
            const uint64_t forward = lh5::CommonForward(
                old_ + p, new_ + i, std::min({oldRange_.end - p, newRange_.end - i, kMeasureCap}));
            if (forward < width_) return;
            // A run ahead of the walk stays ahead of it: grown backwards past the walk's place,
            // it would count as one behind.
            const uint64_t oldFloor = p >= lastOldEnd_ ? lastOldEnd_ : oldRange_.begin;
            uint64_t back = 0;
            while (i - back > lastNewEnd_ && p - back > oldFloor &&
                   old_[p - back - 1] == new_[i - back - 1])
                ++back;
            // Runs are weighed by their length from i, which every candidate is measured over
            // alike; how far one grows backwards depends on where the walk stands.
            const Match m{i - back, p - back, forward + back};
            if (std::min(forward, kMeasureCap) > c.anyForward)
                c.any = m, c.anyForward = std::min(forward, kMeasureCap);
            if (m.oldStart >= lastOldEnd_) {
                if (forward > c.inOrderForward) c.inOrder = m, c.inOrderForward = forward;
                return;
            }
            // A run that starts a little behind the walk most often is the walk's own
            // continuation, and the run before took a byte or two that only looked alike: its
            // part ahead of the walk is in order. It reaches as far in the new file as the
            // others, and ties with them: the nearest wins.
            const uint64_t behind = lastOldEnd_ - p;
            if (forward >= behind + width_ && forward > c.inOrderForward) {
                c.inOrder = {i + behind, lastOldEnd_, forward - behind};
                c.inOrderForward = forward;
            }
        };
        // Right for every edit in place, and cheap.
        const uint64_t expected = lastOldEnd_ + (i - lastNewEnd_);
        consider(expected);
        if (c.inOrderForward >= kMeasureCap) return c;
        const std::span<const uint32_t> bucket = index_.samples(h);
        // Nearest to the walk's place first, from both sides: of runs that tie, the first one
        // considered is kept.
        const size_t ahead = index_.countFrom(bucket, lastOldEnd_);
        size_t nextAhead = ahead, nextBehind = ahead;  // bucket[nextAhead - 1], bucket[nextBehind]
        const size_t lastBehind = std::min(bucket.size(), ahead + kTriesBehind);
        const size_t lastAhead = ahead > kTriesAhead ? ahead - kTriesAhead : 0;
        while (nextAhead > lastAhead || nextBehind < lastBehind) {
            const uint64_t a = nextAhead > lastAhead ? index_.position(bucket[nextAhead - 1]) : 0;
            const uint64_t b = nextBehind < lastBehind ? index_.position(bucket[nextBehind]) : 0;
            const bool takeAhead = nextAhead > lastAhead &&
                                   (nextBehind == lastBehind || a - lastOldEnd_ <= lastOldEnd_ - b);
            if (takeAhead) {
                --nextAhead;
                if (a != expected) consider(a);
            } else {
                ++nextBehind;
                consider(b);
            }
        }
        return c;
    }

    // A chosen run through new position `at` measured to its end (the choice stopped at
    // kMeasureCap past `at`).
    Match finished(Match m, uint64_t at) const {
        const uint64_t newEnd = m.newStart + m.length, oldEnd = m.oldStart + m.length;
        if (newEnd - at < kMeasureCap) return m;
        m.length += lh5::CommonForward(old_ + oldEnd, new_ + newEnd,
                                       std::min(oldRange_.end - oldEnd, newRange_.end - newEnd));
        return m;
    }

    const uint8_t *old_;
    const uint8_t *new_;
    Range oldRange_, newRange_;
    AnchorIndex index_;
    unsigned width_;
    uint64_t lastNewEnd_ = 0, lastOldEnd_ = 0;  // where the walk stands
};

// The heaviest chain of runs that do not overlap and rise in both files; a run weighs its length
// less `penalty` (none below zero).
std::vector<Match> heaviestChain(std::vector<Match> runs, uint64_t penalty) {
    if (runs.empty()) return runs;
    std::sort(runs.begin(), runs.end(), [](const Match &a, const Match &b) {
        return a.newStart != b.newStart ? a.newStart < b.newStart : a.oldStart < b.oldStart;
    });
    std::vector<uint64_t> oldEnds;
    oldEnds.reserve(runs.size());
    for (const Match &m : runs) oldEnds.push_back(m.oldStart + m.length);
    std::sort(oldEnds.begin(), oldEnds.end());
    oldEnds.erase(std::unique(oldEnds.begin(), oldEnds.end()), oldEnds.end());

    // Fenwick tree over old ends: best chain score ending at or below an old offset.
    struct Best {
        uint64_t score = 0;
        int64_t run = -1;
    };
    std::vector<Best> tree(oldEnds.size() + 1);
    auto update = [&](size_t at, Best value) {
        for (++at; at < tree.size(); at += at & (~at + 1))
            if (value.score > tree[at].score) tree[at] = value;
    };
    auto query = [&](size_t count) {
        Best b;
        for (; count > 0; count -= count & (~count + 1))
            if (tree[count].score > b.score) b = tree[count];
        return b;
    };

    std::vector<uint64_t> score(runs.size());
    std::vector<int64_t> previous(runs.size(), -1);
    using Pending = std::pair<uint64_t, size_t>;  // new end, run
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
    Best overall;
    for (size_t k = 0; k < runs.size(); ++k) {
        const Match &m = runs[k];
        while (!pending.empty() && pending.top().first <= m.newStart) {
            size_t r = pending.top().second;
            pending.pop();
            size_t at = std::lower_bound(oldEnds.begin(), oldEnds.end(),
                                         runs[r].oldStart + runs[r].length) -
                        oldEnds.begin();
            update(at, {score[r], static_cast<int64_t>(r)});
        }
        size_t count =
            std::upper_bound(oldEnds.begin(), oldEnds.end(), m.oldStart) - oldEnds.begin();
        Best before = query(count);
        score[k] = before.score + (m.length > penalty ? m.length - penalty : 0);
        previous[k] = before.run;
        if (score[k] > overall.score) overall = {score[k], static_cast<int64_t>(k)};
        pending.push({m.newStart + m.length, k});
    }
    std::vector<Match> chain;
    for (int64_t r = overall.run; r >= 0; r = previous[r]) chain.push_back(runs[r]);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::vector<Match> chainIn(std::span<const uint8_t> old, std::span<const uint8_t> neu,
                           Range oldRange, Range newRange, unsigned width, uint64_t step,
                           uint64_t penalty, std::vector<Match> more = {}) {
    std::vector<Match> runs = RunCollector(old, neu, oldRange, newRange, width, step).collect();
    runs.insert(runs.end(), more.begin(), more.end());
    return heaviestChain(std::move(runs), penalty);
}

// Writes commands, joining each to the one before when it is of the same kind and its bytes
// follow on: the stages that find runs (ends, lines, anchors, the gap alignment) meet at run
// boundaries, and a Copy cut in two costs a command for nothing.
class PatchWriter {
public:
    // With `shortPairs`, a command of 64 to 126 bytes is written as two of the one-byte form
    // (63 and the rest) instead of one of the three-byte form: among the Copy and Replace
    // commands of a binary patch, the full one-byte command recurs and packs to a few bits, and
    // the rest's byte costs less than the long form's two length bytes (libssl3 594486 ->
    // 592622 bytes). In text the few long commands stand among literals, and the split costs.
    PatchWriter(std::vector<uint8_t> &out, bool shortPairs) : out_(out), shortPairs_(shortPairs) {}

    void command(uint8_t kind, uint64_t length, const uint8_t *data) {
        if (length == 0) return;
        if (pendingLength_ > 0 && kind == pendingKind_ &&
            (!data || data == pendingData_ + pendingLength_)) {
            pendingLength_ += length;
            return;
        }
        flush();
        pendingKind_ = kind;
        pendingLength_ = length;
        pendingData_ = data;
    }
    void end() {
        flush();
        uint8_t bytes[applier::kPatchEndSize];
        applier::StorePatchEnd(bytes);
        out_.insert(out_.end(), bytes, bytes + sizeof bytes);
    }

private:
    void flush() {
        const uint8_t *data = pendingData_;
        for (uint64_t length = pendingLength_; length > 0;) {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length, kPatchMaxLength));
            if (shortPairs_ && n > applier::kPatchMaxShortLength &&
                n <= 2 * applier::kPatchMaxShortLength)
                n = applier::kPatchMaxShortLength;
            uint8_t bytes[3];
            out_.insert(out_.end(), bytes,
                        bytes + applier::StorePatchCommand(bytes, pendingKind_, n));
            if (data) {
                out_.insert(out_.end(), data, data + n);
                data += n;
            }
            length -= n;
        }
        pendingLength_ = 0;
    }

    std::vector<uint8_t> &out_;
    const bool shortPairs_;
    uint8_t pendingKind_ = 0;
    uint64_t pendingLength_ = 0;
    const uint8_t *pendingData_ = nullptr;
};

// Paired bytes of a gap: runs that already agree become Copy, the rest Replace.
void writePairedGap(PatchWriter &w, const uint8_t *old, const uint8_t *neu, uint64_t length) {
    constexpr uint64_t kWorthCopying = 3;
    uint64_t k = 0, replaceStart = 0;
    while (k < length) {
        if (old[k] != neu[k]) {
            ++k;
            continue;
        }
        uint64_t same = lh5::CommonForward(old + k, neu + k, length - k);
        if (same >= kWorthCopying) {
            w.command(KindReplace, k - replaceStart, neu + replaceStart);
            w.command(KindCopy, same, nullptr);
            replaceStart = k + same;
        }
        k += same;
    }
    w.command(KindReplace, length - replaceStart, neu + replaceStart);
}

// A large gap whose sides differ in length: its front is paired with the old bytes from the
// gap's start, its back with those up to the gap's end, and the surplus (inserted or skipped)
// stands between. Returns the length of the front that leaves the most bytes equal in place:
// where the new file gained or lost bytes inside a changed region (code that moved by a few
// bytes, a table that grew), the rest still lines up with the end.
uint64_t frontOfSplit(const uint8_t *old, uint64_t oldGap, const uint8_t *neu, uint64_t newGap) {
    const uint64_t paired = std::min(oldGap, newGap);
    if (oldGap == newGap) return paired;
    const uint8_t *oldBack = old + oldGap - paired, *newBack = neu + newGap - paired;
    // gain(k): bytes equal in place with a front of k, less those with a front of 0.
    int64_t gain = 0, bestGain = 0;
    uint64_t best = 0;
    for (uint64_t k = 0; k < paired; ++k) {
        gain += int64_t(old[k] == neu[k]) - int64_t(oldBack[k] == newBack[k]);
        if (gain > bestGain) {
            bestGain = gain;
            best = k + 1;
        }
    }
    return best;
}

// Text whose lines are kLongLine bytes long or more, on average.
bool ofLongLines(std::span<const uint8_t> text) {
    const auto lines = uint64_t(std::count(text.begin(), text.end(), '\n')) + 1;
    return text.size() >= kLongLine * lines;
}

// The part of a run that lies inside both ranges, if any.
std::optional<Match> clipped(Match m, Range oldRange, Range newRange) {
    uint64_t front =
        std::max({uint64_t(0), oldRange.begin > m.oldStart ? oldRange.begin - m.oldStart : 0,
                  newRange.begin > m.newStart ? newRange.begin - m.newStart : 0});
    uint64_t end = std::min({m.length, oldRange.end > m.oldStart ? oldRange.end - m.oldStart : 0,
                             newRange.end > m.newStart ? newRange.end - m.newStart : 0});
    if (front >= end) return std::nullopt;
    return Match{m.newStart + front, m.oldStart + front, end - front};
}

}  // namespace

std::vector<Match> findMatchChain(std::span<const uint8_t> oldData,
                                  std::span<const uint8_t> newData) {
    // The bytes both files begin and end with are runs of their own; the anchors look only at
    // what lies between, where the edits are.
    const uint64_t shorter = std::min(oldData.size(), newData.size());
    const uint64_t prefix = lh5::CommonForward(oldData.data(), newData.data(), shorter);
    const uint64_t suffix = lh5::CommonBackward(oldData.data() + oldData.size(),
                                                newData.data() + newData.size(), shorter - prefix);
    Range oldMiddle{prefix, oldData.size() - suffix}, newMiddle{prefix, newData.size() - suffix};
    std::vector<Match> candidates;
    if (prefix) candidates.push_back({0, 0, prefix});
    if (suffix) candidates.push_back({newMiddle.end, oldMiddle.end, suffix});
    uint64_t inLines = 0;
    std::vector<Match> lines;
    for (const Match &m : lineRuns(oldData, newData)) {
        if (std::optional<Match> inside = clipped(m, oldMiddle, newMiddle)) {
            lines.push_back(*inside);
            inLines += inside->length;
        }
    }
    // Between the equal lines (or over the whole middle, for text of long lines), runs of equal
    // words: a line that changed keeps most of its words.
    const bool text = !looksBinary(oldData) && !looksBinary(newData);
    if (text) {
        uint64_t newAt = newMiddle.begin, oldAt = oldMiddle.begin;
        auto wordsIn = [&](uint64_t newEnd, uint64_t oldEnd) {
            if (newEnd - newAt < kWordGapMin || oldEnd - oldAt < kWordGapMin) return;
            for (Match m : wordRuns(oldData.subspan(oldAt, oldEnd - oldAt),
                                    newData.subspan(newAt, newEnd - newAt))) {
                m.oldStart += oldAt;
                m.newStart += newAt;
                candidates.push_back(m);
            }
        };
        for (const Match &m : lines) {
            wordsIn(m.newStart, m.oldStart);
            newAt = m.newStart + m.length;
            oldAt = m.oldStart + m.length;
        }
        wordsIn(newMiddle.end, oldMiddle.end);
    }
    candidates.insert(candidates.end(), lines.begin(), lines.end());
    const uint64_t penalty = text && ofLongLines(newData.subspan(newMiddle.begin, newMiddle.size()))
                                 ? kLongLineRunPenalty
                                 : 0;
    uint64_t step = std::max<uint64_t>(1, (oldMiddle.size() + kMaxSamples - 1) / kMaxSamples);
    std::vector<Match> coarse = inLines * 100 >= newMiddle.size() * kLinesEnough
                                    ? heaviestChain(std::move(candidates), penalty)
                                    : chainIn(oldData, newData, oldMiddle, newMiddle, kCoarseWidth,
                                              step, penalty, std::move(candidates));

    // A finer look between the chained runs finds short shared pieces (an edited line keeps
    // most of its words). Gaps small enough for the byte alignment are left to it: it sees the
    // same pieces and prices them.
    std::vector<Match> result;
    uint64_t newAt = 0, oldAt = 0;
    auto refineGap = [&](uint64_t newEnd, uint64_t oldEnd) {
        Range og{oldAt, oldEnd}, ng{newAt, newEnd};
        if (og.size() >= kFineWidth && ng.size() >= kFineWidth && og.size() <= kFineGapLimit &&
            ng.size() <= kFineGapLimit && og.size() * ng.size() > kAlignCells) {
            for (const Match &m : chainIn(oldData, newData, og, ng, kFineWidth, 1, penalty))
                result.push_back(m);
        }
    };
    for (const Match &m : coarse) {
        refineGap(m.newStart, m.oldStart);
        result.push_back(m);
        newAt = m.newStart + m.length;
        oldAt = m.oldStart + m.length;
    }
    refineGap(newData.size(), oldData.size());
    return result;
}

std::vector<uint8_t> encodePatch(std::span<const uint8_t> oldData, std::span<const uint8_t> newData,
                                 const std::vector<Match> &chain) {
    std::vector<uint8_t> out;
    const PatchPrices prices(newData);
    PatchWriter w(out, prices.binary);
    uint64_t newAt = 0, oldAt = 0;
    // Old bytes after the last run are never read, so the gap that ends the file needs no Skip.
    auto gap = [&](uint64_t newEnd, uint64_t oldEnd, bool openEnd) {
        uint64_t newGap = newEnd - newAt, oldGap = oldEnd - oldAt;
        const uint8_t *o = oldData.data() + oldAt, *n = newData.data() + newAt;
        const uint64_t alignCells = prices.binary ? kAlignCellsBinary : kAlignCells;
        if (newGap > 0 && oldGap > 0 && newGap * oldGap <= alignCells) {
            for (const GapCommand &c : alignGap(o, oldGap, n, newGap, openEnd, prices)) {
                w.command(c.kind, c.length, applier::PatchCarriesData(c.kind) ? n : nullptr);
                if (c.kind != KindSkip) n += c.length;
            }
            return;
        }
        const uint64_t paired = std::min(newGap, oldGap);
        // (Text gaps keep their front paired: a changed line lines up with neither end, and the
        // split only added commands there.)
        const uint64_t front =
            openEnd || !prices.binary ? paired : frontOfSplit(o, oldGap, n, newGap);
        writePairedGap(w, o, n, front);
        w.command(KindInsert, newGap - paired, n + front);
        if (!openEnd) w.command(KindSkip, oldGap - paired, nullptr);
        const uint64_t back = paired - front;
        writePairedGap(w, o + oldGap - back, n + newGap - back, back);
    };
    for (const Match &m : chain) {
        gap(m.newStart, m.oldStart, false);
        w.command(KindCopy, m.length, nullptr);
        newAt = m.newStart + m.length;
        oldAt = m.oldStart + m.length;
    }
    gap(newData.size(), oldData.size(), true);
    w.end();
    return out;
}

std::vector<uint8_t> buildPatch(std::span<const uint8_t> oldData,
                                std::span<const uint8_t> newData) {
    return encodePatch(oldData, newData, findMatchChain(oldData, newData));
}

bool applyPatch(std::span<const uint8_t> oldData, std::span<const uint8_t> patch,
                std::vector<uint8_t> &out) {
    out.clear();
    size_t at = 0;
    uint64_t oldAt = 0;
    for (;;) {
        if (at >= patch.size()) return false;
        applier::PatchCommand c;
        if (applier::BeginPatchCommand(patch[at++], &c)) {
            if (at + 2 > patch.size()) return false;
            applier::FinishPatchCommand(&patch[at], &c);
            at += 2;
            if (c.end) return at == patch.size();
        }
        const uint8_t kind = c.kind;
        const uint32_t length = c.length;
        if (kind == KindCopy || kind == KindSkip || kind == KindReplace) {
            if (oldData.size() - oldAt < length) return false;
        }
        if (kind == KindInsert || kind == KindReplace) {
            if (patch.size() - at < length) return false;
            out.insert(out.end(), patch.begin() + at, patch.begin() + at + length);
            at += length;
        }
        if (kind == KindCopy)
            out.insert(out.end(), oldData.begin() + oldAt, oldData.begin() + oldAt + length);
        if (kind != KindInsert) oldAt += length;
    }
}

}  // namespace mkupdate
