// Finding a patch. Two kinds of candidate runs are gathered: runs of whole equal lines (a line
// diff, line_diff.h) and byte runs from old-file anchors (a rolling hash over a fixed window,
// sampled every `step` bytes, looked up at every position of the new file; each hit is verified
// and extended both ways). The runs are then chained: the heaviest chain that rises in both files
// wins (a weighted longest-increasing-subsequence over the runs). Large gaps between chained runs
// get a second, finer look; each small gap is aligned byte by byte at the least packed price
// (gap_aligner.h), and what is left of a large one becomes Replace, Insert or Skip.
#include "mkupdate/patch_builder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <queue>

#include "applier/patch_command.h"
#include "lh5/common_run.h"
#include "mkupdate/gap_aligner.h"
#include "mkupdate/line_diff.h"

namespace mkupdate {
namespace {

constexpr uint64_t kHashBase = 0x100000001b3ULL;
constexpr int kChainLimit = 24;        // candidates tried per position
constexpr unsigned kCoarseWidth = 16;  // anchor width over whole files
constexpr unsigned kFineWidth = 8;     // anchor width inside gaps
constexpr uint64_t kFineGapLimit = uint64_t(1) << 22;
constexpr uint64_t kMaxSamples = uint64_t(1) << 23;  // bounds the index's memory
// Percent of the new file's middle in equal lines above which the byte anchors are not looked
// up over the whole file (they add 0.3% on the gcc tree there, at a quarter of the build time);
// the gaps between the lines still get the finer look.
constexpr uint64_t kLinesEnough = 95;

using applier::kPatchMaxLength;
constexpr uint8_t KindSkip = applier::PatchSkip, KindCopy = applier::PatchCopy,
                  KindInsert = applier::PatchInsert, KindReplace = applier::PatchReplace;

struct Range {
    uint64_t begin;
    uint64_t end;
    uint64_t size() const { return end - begin; }
};

uint64_t powerOf(uint64_t base, unsigned exponent) {
    uint64_t r = 1;
    while (exponent--) r *= base;
    return r;
}

uint64_t hashWindow(const uint8_t *p, unsigned width) {
    uint64_t h = 0;
    for (unsigned i = 0; i < width; ++i) h = h * kHashBase + p[i];
    return h;
}

// Old-file anchors of one range, chained by hash bucket (latest sample first).
class AnchorIndex {
public:
    AnchorIndex(const uint8_t *old, Range range, unsigned width, uint64_t step)
        : width_(width), step_(step), base_(range.begin) {
        if (range.size() < width) return;
        uint64_t samples = (range.size() - width) / step + 1;
        unsigned bits = 4;
        while ((uint64_t(1) << bits) < samples && bits < 30) ++bits;
        shift_ = 64 - bits;
        head_.assign(size_t(1) << bits, 0);
        next_.assign(samples, 0);
        uint64_t top = powerOf(kHashBase, width - 1);
        uint64_t h = hashWindow(old + range.begin, width);
        for (uint64_t p = range.begin;; ++p) {
            if ((p - range.begin) % step == 0) {
                uint32_t sample = static_cast<uint32_t>((p - range.begin) / step);
                size_t b = bucket(h);
                next_[sample] = head_[b];
                head_[b] = sample + 1;
            }
            if (p + width >= range.end) break;
            h = (h - old[p] * top) * kHashBase + old[p + width];
        }
    }

    unsigned width() const { return width_; }
    bool empty() const { return head_.empty(); }
    size_t bucket(uint64_t h) const {
        return static_cast<size_t>((h * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    uint32_t first(uint64_t h) const { return head_[bucket(h)]; }
    uint32_t after(uint32_t link) const { return next_[link - 1]; }
    uint64_t position(uint32_t link) const { return base_ + uint64_t(link - 1) * step_; }

private:
    unsigned width_;
    uint64_t step_;
    uint64_t base_;
    unsigned shift_ = 60;
    std::vector<uint32_t> head_;
    std::vector<uint32_t> next_;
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
          index_(old.data(), oldRange, width, step),
          width_(width) {}

    std::vector<Match> collect() {
        std::vector<Match> runs;
        if (index_.empty() || newRange_.size() < width_) return runs;
        uint64_t top = powerOf(kHashBase, width_ - 1);
        uint64_t lastNewEnd = newRange_.begin, lastOldEnd = oldRange_.begin;
        uint64_t i = newRange_.begin;
        uint64_t h = hashWindow(new_ + i, width_);
        while (i + width_ <= newRange_.end) {
            Match best{0, 0, 0}, bestInOrder{0, 0, 0};
            auto consider = [&](uint64_t p, bool verified) {
                if (p + width_ > oldRange_.end) return;
                if (!verified && std::memcmp(old_ + p, new_ + i, width_) != 0) return;
                uint64_t forward = lh5::CommonForward(
                    old_ + p, new_ + i, std::min(oldRange_.end - p, newRange_.end - i));
                if (forward < width_) return;
                uint64_t back = 0;
                while (i - back > lastNewEnd && p - back > oldRange_.begin &&
                       old_[p - back - 1] == new_[i - back - 1])
                    ++back;
                Match m{i - back, p - back, forward + back};
                if (m.length > best.length) best = m;
                if (m.oldStart >= lastOldEnd && m.length > bestInOrder.length) bestInOrder = m;
            };
            // The place that continues the previous run in step is tried first: it is right
            // for every edit in place, and cheap.
            uint64_t expected = lastOldEnd + (i - lastNewEnd);
            if (expected >= oldRange_.begin && expected < oldRange_.end) consider(expected, true);
            int tries = 0;
            for (uint32_t link = index_.first(h); link && tries < kChainLimit;
                 link = index_.after(link), ++tries) {
                uint64_t p = index_.position(link);
                if (p != expected) consider(p, false);
            }
            if (best.length == 0) {
                if (i + width_ >= newRange_.end) break;
                h = (h - new_[i] * top) * kHashBase + new_[i + width_];
                ++i;
                continue;
            }
            runs.push_back(best);
            Match chosen = best;
            if (bestInOrder.length && bestInOrder.oldStart != best.oldStart) {
                runs.push_back(bestInOrder);
                if (bestInOrder.length * 2 >= best.length) chosen = bestInOrder;
            }
            lastNewEnd = chosen.newStart + chosen.length;
            lastOldEnd = chosen.oldStart + chosen.length;
            i = lastNewEnd;
            if (i + width_ <= newRange_.end) h = hashWindow(new_ + i, width_);
        }
        return runs;
    }

private:
    const uint8_t *old_;
    const uint8_t *new_;
    Range oldRange_, newRange_;
    AnchorIndex index_;
    unsigned width_;
};

// The heaviest chain of runs that do not overlap and rise in both files.
std::vector<Match> heaviestChain(std::vector<Match> runs) {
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
        score[k] = before.score + m.length;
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
                           std::vector<Match> more = {}) {
    std::vector<Match> runs = RunCollector(old, neu, oldRange, newRange, width, step).collect();
    runs.insert(runs.end(), more.begin(), more.end());
    return heaviestChain(std::move(runs));
}

class PatchWriter {
public:
    explicit PatchWriter(std::vector<uint8_t> &out) : out_(out) {}

    void command(uint8_t kind, uint64_t length, const uint8_t *data) {
        while (length > 0) {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length, kPatchMaxLength));
            uint8_t bytes[3];
            out_.insert(out_.end(), bytes, bytes + applier::StorePatchCommand(bytes, kind, n));
            if (data) {
                out_.insert(out_.end(), data, data + n);
                data += n;
            }
            length -= n;
        }
    }
    void end() {
        uint8_t bytes[applier::kPatchEndSize];
        applier::StorePatchEnd(bytes);
        out_.insert(out_.end(), bytes, bytes + sizeof bytes);
    }

private:
    std::vector<uint8_t> &out_;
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
    for (const Match &m : lineRuns(oldData, newData)) {
        if (std::optional<Match> inside = clipped(m, oldMiddle, newMiddle)) {
            candidates.push_back(*inside);
            inLines += inside->length;
        }
    }
    uint64_t step = std::max<uint64_t>(1, (oldMiddle.size() + kMaxSamples - 1) / kMaxSamples);
    std::vector<Match> coarse = inLines * 100 >= newMiddle.size() * kLinesEnough
                                    ? heaviestChain(std::move(candidates))
                                    : chainIn(oldData, newData, oldMiddle, newMiddle, kCoarseWidth,
                                              step, std::move(candidates));

    // A finer look between the chained runs finds short shared pieces (an edited line keeps
    // most of its words). Gaps small enough for the byte alignment are left to it: it sees the
    // same pieces and prices them.
    std::vector<Match> result;
    uint64_t newAt = 0, oldAt = 0;
    auto refineGap = [&](uint64_t newEnd, uint64_t oldEnd) {
        Range og{oldAt, oldEnd}, ng{newAt, newEnd};
        if (og.size() >= kFineWidth && ng.size() >= kFineWidth && og.size() <= kFineGapLimit &&
            ng.size() <= kFineGapLimit && og.size() * ng.size() > kAlignCells) {
            for (const Match &m : chainIn(oldData, newData, og, ng, kFineWidth, 1))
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
    PatchWriter w(out);
    const PatchPrices prices(newData);
    uint64_t newAt = 0, oldAt = 0;
    // Old bytes after the last run are never read, so the gap that ends the file needs no Skip.
    auto gap = [&](uint64_t newEnd, uint64_t oldEnd, bool openEnd) {
        uint64_t newGap = newEnd - newAt, oldGap = oldEnd - oldAt;
        const uint8_t *o = oldData.data() + oldAt, *n = newData.data() + newAt;
        if (newGap > 0 && oldGap > 0 && newGap * oldGap <= kAlignCells) {
            for (const GapCommand &c : alignGap(o, oldGap, n, newGap, openEnd, prices)) {
                w.command(c.kind, c.length, applier::PatchCarriesData(c.kind) ? n : nullptr);
                if (c.kind != KindSkip) n += c.length;
            }
            return;
        }
        uint64_t paired = std::min(newGap, oldGap);
        writePairedGap(w, o, n, paired);
        w.command(KindInsert, newGap - paired, n + paired);
        if (!openEnd) w.command(KindSkip, oldGap - paired, nullptr);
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
