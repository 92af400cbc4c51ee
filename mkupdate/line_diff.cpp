#include "mkupdate/line_diff.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace mkupdate {
namespace {

struct Line {
    uint64_t begin;
    uint64_t end;
    uint64_t hash;
};

std::vector<Line> splitLines(std::span<const uint8_t> data) {
    std::vector<Line> lines;
    uint64_t start = 0;
    uint64_t h = 0xcbf29ce484222325ULL;
    for (uint64_t i = 0; i < data.size(); ++i) {
        h = (h ^ data[i]) * 0x100000001b3ULL;
        if (data[i] == '\n') {
            lines.push_back({start, i + 1, h});
            start = i + 1;
            h = 0xcbf29ce484222325ULL;
        }
    }
    if (start < data.size()) lines.push_back({start, data.size(), h});
    return lines;
}

// Depth of nested anchor rounds: each round works on a strictly smaller range, so the bound
// only guards the stack against pathological inputs.
constexpr int kMaxDepth = 48;

class LineMatcher {
public:
    LineMatcher(std::span<const uint8_t> oldData, std::span<const uint8_t> newData)
        : old_(oldData), new_(newData), a_(splitLines(oldData)), b_(splitLines(newData)) {}

    std::vector<Match> run() {
        match(0, a_.size(), 0, b_.size(), 0);
        std::sort(pairs_.begin(), pairs_.end(), [](auto x, auto y) { return x.second < y.second; });
        std::vector<Match> runs;
        for (auto [ai, bi] : pairs_) {
            const Line &x = a_[ai], &y = b_[bi];
            if (!runs.empty() && runs.back().oldStart + runs.back().length == x.begin &&
                runs.back().newStart + runs.back().length == y.begin) {
                runs.back().length += x.end - x.begin;
            } else {
                runs.push_back({y.begin, x.begin, x.end - x.begin});
            }
        }
        return runs;
    }

private:
    bool same(size_t ai, size_t bi) const {
        const Line &x = a_[ai], &y = b_[bi];
        return x.hash == y.hash && x.end - x.begin == y.end - y.begin &&
               std::memcmp(old_.data() + x.begin, new_.data() + y.begin, x.end - x.begin) == 0;
    }

    void match(size_t a0, size_t a1, size_t b0, size_t b1, int depth) {
        while (a0 < a1 && b0 < b1 && same(a0, b0)) pairs_.push_back({a0++, b0++});
        while (a0 < a1 && b0 < b1 && same(a1 - 1, b1 - 1)) pairs_.push_back({--a1, --b1});
        if (a0 == a1 || b0 == b1 || depth == kMaxDepth) return;

        // Lines that occur exactly once on each side, in new-file order.
        struct Seen {
            uint32_t inOld = 0, inNew = 0;
            size_t oldAt = 0, newAt = 0;
        };
        std::unordered_map<uint64_t, Seen> seen;
        seen.reserve((a1 - a0) + (b1 - b0));
        for (size_t i = a0; i < a1; ++i) {
            Seen &s = seen[a_[i].hash];
            ++s.inOld;
            s.oldAt = i;
        }
        for (size_t j = b0; j < b1; ++j) {
            Seen &s = seen[b_[j].hash];
            ++s.inNew;
            s.newAt = j;
        }
        std::vector<std::pair<size_t, size_t>> unique;  // old line, new line
        for (size_t j = b0; j < b1; ++j) {
            const Seen &s = seen[b_[j].hash];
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
            if (at == tails.end()) tails.push_back(k);
            else *at = k;
        }
        std::vector<std::pair<size_t, size_t>> chain;
        for (long k = tails.empty() ? -1 : long(tails.back()); k >= 0; k = before[k]) chain.push_back(pairs[k]);
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    std::span<const uint8_t> old_, new_;
    std::vector<Line> a_, b_;
    std::vector<std::pair<size_t, size_t>> pairs_;
};

}  // namespace

std::vector<Match> lineRuns(std::span<const uint8_t> oldData, std::span<const uint8_t> newData) {
    if (oldData.size() > kLineDiffLimit || newData.size() > kLineDiffLimit) return {};
    return LineMatcher(oldData, newData).run();
}

}  // namespace mkupdate
