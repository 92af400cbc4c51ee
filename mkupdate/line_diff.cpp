#include "mkupdate/line_diff.h"

#include <algorithm>
#include <cstring>

#include "lh5/common_run.h"

namespace mkupdate {
namespace {

// Appends a run, joining it to the last one when it goes on where that one ends.
void appendRun(std::vector<Match> &runs, Match m) {
    if (!runs.empty() && runs.back().oldStart + runs.back().length == m.oldStart &&
        runs.back().newStart + runs.back().length == m.newStart) {
        runs.back().length += m.length;
    } else {
        runs.push_back(m);
    }
}

// A line or a word: offsets within files of at most kLineDiffLimit bytes.
struct Line {
    uint32_t begin;
    uint32_t end;
    uint64_t hash;
};

// A line's hash, taken eight bytes a step.
uint64_t hashBytes(const uint8_t *p, uint64_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    h = (h ^ tail) * 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 29);
}

std::vector<Line> splitLines(std::span<const uint8_t> data) {
    std::vector<Line> lines;
    const uint8_t *const base = data.data();
    uint64_t start = 0;
    while (start < data.size()) {
        const void *nl = std::memchr(base + start, '\n', data.size() - start);
        const uint64_t end =
            nl ? uint64_t(static_cast<const uint8_t *>(nl) - base) + 1 : data.size();
        lines.push_back({uint32_t(start), uint32_t(end), hashBytes(base + start, end - start)});
        start = end;
    }
    return lines;
}

bool isWordByte(uint8_t b) {
    return b >= 0x80 || (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ||
           b == '_';
}

// Words, each with the punctuation and blanks after it: "[495, " and "id141\"]], [". Where a
// text keeps no line breaks (an index or a data file of one line), a number or a name that
// changed costs its own word only, and the words that stand once anchor the rest.
std::vector<Line> splitWords(std::span<const uint8_t> data) {
    std::vector<Line> words;
    const uint8_t *const base = data.data();
    uint64_t start = 0;
    while (start < data.size()) {
        uint64_t end = start;
        while (end < data.size() && isWordByte(base[end])) ++end;
        while (end < data.size() && !isWordByte(base[end])) ++end;
        words.push_back({uint32_t(start), uint32_t(end), hashBytes(base + start, end - start)});
        start = end;
    }
    return words;
}

// Depth of nested anchor rounds: each round works on a strictly smaller range, so the bound
// only guards the stack against pathological inputs.
constexpr int kMaxDepth = 48;

class LineMatcher {
public:
    // Units of old and new: lines or words (splitLines, splitWords).
    LineMatcher(std::span<const uint8_t> oldData, std::span<const uint8_t> newData,
                std::vector<Line> (*split)(std::span<const uint8_t>))
        : old_(oldData), new_(newData), a_(split(oldData)), b_(split(newData)) {}

    std::vector<Match> run() {
        match(0, a_.size(), 0, b_.size(), 0);
        std::vector<Match> runs;
        for (auto [ai, bi] : pairs_) {
            const Line &x = a_[ai], &y = b_[bi];
            appendRun(runs, {y.begin, x.begin, x.end - x.begin});
        }
        return runs;
    }

private:
    bool same(size_t ai, size_t bi) const {
        const Line &x = a_[ai], &y = b_[bi];
        return x.hash == y.hash && x.end - x.begin == y.end - y.begin &&
               std::memcmp(old_.data() + x.begin, new_.data() + y.begin, x.end - x.begin) == 0;
    }

    // Appends the pairs of lines matched in old [a0, a1) and new [b0, b1), in rising order.
    void match(size_t a0, size_t a1, size_t b0, size_t b1, int depth) {
        while (a0 < a1 && b0 < b1 && same(a0, b0)) pairs_.push_back({a0++, b0++});
        const size_t suffix = commonSuffix(a0, a1, b0, b1);
        middle(a0, a1 - suffix, b0, b1 - suffix, depth);
        for (size_t k = suffix; k > 0; --k) pairs_.push_back({a1 - k, b1 - k});
    }

    size_t commonSuffix(size_t a0, size_t a1, size_t b0, size_t b1) const {
        size_t n = 0;
        while (a1 - n > a0 && b1 - n > b0 && same(a1 - n - 1, b1 - n - 1)) ++n;
        return n;
    }

    void middle(size_t a0, size_t a1, size_t b0, size_t b1, int depth) {
        if (a0 == a1 || b0 == b1 || depth == kMaxDepth) return;

        // Lines that occur exactly once on each side, in new-file order. The counts live in an
        // open-addressed table keyed by line hash (a node-based map costs more than the diff).
        struct Seen {
            uint64_t hash;
            uint32_t oldAt;         // files of at most kLineDiffLimit bytes: fewer lines than 2^32
            uint16_t inOld, inNew;  // 0, 1 or 2 for "more than once"
        };
        size_t slots = 16;
        while (slots * 3 < 4 * ((a1 - a0) + (b1 - b0))) slots *= 2;  // at most 3/4 full
        std::vector<Seen> table(slots, Seen{0, 0, 0, 0});
        auto countUp = [](uint16_t &n) { n = n < 2 ? uint16_t(n + 1) : n; };
        auto slotOf = [&](uint64_t h) -> Seen & {
            for (size_t k = (h * 0x9E3779B97F4A7C15ULL) >> 20 & (slots - 1);;
                 k = (k + 1) & (slots - 1)) {
                Seen &s = table[k];
                if ((s.inOld == 0 && s.inNew == 0) || s.hash == h) {
                    s.hash = h;
                    return s;
                }
            }
        };
        for (size_t i = a0; i < a1; ++i) {
            Seen &s = slotOf(a_[i].hash);
            countUp(s.inOld);
            s.oldAt = uint32_t(i);
        }
        for (size_t j = b0; j < b1; ++j) countUp(slotOf(b_[j].hash).inNew);
        std::vector<std::pair<size_t, size_t>> unique;  // old line, new line
        for (size_t j = b0; j < b1; ++j) {
            const Seen &s = slotOf(b_[j].hash);
            if (s.inOld == 1 && s.inNew == 1 && same(s.oldAt, j)) unique.push_back({s.oldAt, j});
        }
        std::vector<std::pair<size_t, size_t>> anchors = longestRising(unique);
        if (anchors.empty()) return;
        size_t ai = a0, bi = b0;
        for (auto [x, y] : anchors) {
            match(ai, x, bi, y, depth + 1);
            pairs_.push_back({x, y});
            ai = x + 1;
            bi = y + 1;
        }
        match(ai, a1, bi, b1, depth + 1);
    }

    // The longest subsequence of pairs (given in rising new order) whose old lines rise too.
    static std::vector<std::pair<size_t, size_t>> longestRising(
        const std::vector<std::pair<size_t, size_t>> &pairs) {
        std::vector<size_t> tails;  // index into pairs of the smallest tail of each length
        std::vector<long> before(pairs.size(), -1);
        for (size_t k = 0; k < pairs.size(); ++k) {
            auto at = std::lower_bound(tails.begin(), tails.end(), pairs[k].first,
                                       [&](size_t t, size_t v) { return pairs[t].first < v; });
            if (at != tails.begin()) before[k] = long(*(at - 1));
            if (at == tails.end())
                tails.push_back(k);
            else
                *at = k;
        }
        std::vector<std::pair<size_t, size_t>> chain;
        for (long k = tails.empty() ? -1 : long(tails.back()); k >= 0; k = before[k])
            chain.push_back(pairs[k]);
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    std::span<const uint8_t> old_, new_;
    std::vector<Line> a_, b_;
    std::vector<std::pair<size_t, size_t>> pairs_;
};

}  // namespace

bool looksBinary(std::span<const uint8_t> data) {
    return !data.empty() &&
           std::memchr(data.data(), 0, std::min<size_t>(data.size(), 8192)) != nullptr;
}

std::vector<Match> lineRuns(std::span<const uint8_t> oldData, std::span<const uint8_t> newData) {
    if (oldData.size() > kLineDiffLimit || newData.size() > kLineDiffLimit) return {};
    if (looksBinary(oldData) || looksBinary(newData)) return {};
    // The equal lines at both ends are found by comparing bytes, so that only the middle, where
    // the edits are, is split into lines and counted.
    const uint64_t limit = std::min(oldData.size(), newData.size());
    uint64_t prefix = lh5::CommonForward(oldData.data(), newData.data(), limit);
    if (prefix == oldData.size() && prefix == newData.size()) return {{0, 0, prefix}};
    while (prefix > 0 && newData[prefix - 1] != '\n') --prefix;
    uint64_t suffix = lh5::CommonBackward(oldData.data() + oldData.size(),
                                          newData.data() + newData.size(), limit - prefix);
    while (suffix > 0 && newData[newData.size() - suffix - 1] != '\n') --suffix;
    const std::span<const uint8_t> oldMiddle =
        oldData.subspan(prefix, oldData.size() - prefix - suffix);
    const std::span<const uint8_t> newMiddle =
        newData.subspan(prefix, newData.size() - prefix - suffix);

    std::vector<Match> runs;
    if (prefix) runs.push_back({0, 0, prefix});
    for (Match m : LineMatcher(oldMiddle, newMiddle, splitLines).run()) {
        m.oldStart += prefix;
        m.newStart += prefix;
        appendRun(runs, m);
    }
    if (suffix) appendRun(runs, {newData.size() - suffix, oldData.size() - suffix, suffix});
    return runs;
}

std::vector<Match> wordRuns(std::span<const uint8_t> oldData, std::span<const uint8_t> newData) {
    if (oldData.size() > kLineDiffLimit || newData.size() > kLineDiffLimit) return {};
    return LineMatcher(oldData, newData, splitWords).run();
}

}  // namespace mkupdate
