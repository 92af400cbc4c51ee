// The lazy and the optimal LZSS parse (see parser.h).
#include "lh5/parser.h"

#include <algorithm>

#include "lh5/huffman.h"

namespace lh5 {
namespace {

// Lazy parse: how many chain links to follow, the length that ends a search at once, and the
// length above which the next position is not tried.
constexpr int kLazyChain = 48;
constexpr int kLazyNice = 128;
constexpr int kLazyLimit = 24;
// With a match this long in hand, the next position gets a quarter of the chain.
constexpr int kGoodLength = 8;
// Matches this long are taken without weighing them against literals.
constexpr int kAlwaysWorth = 8;
// Symbols between two updates of the lazy parse's prices.
constexpr size_t kRepriceSymbols = 8192;

// Optimal parse, tuned on the 20 MB text, program and mixed samples of bench/compare-lh5 (sizes
// as a share of jlha's; the hash chains of 128 links before the tree: 96.93, 97.23, 97.12%):
// - Tree nodes a search visits: 48 (96.81, 97.08, 96.96%); 16 cost 0.15-0.2% and gained at
//   most 3% in speed. The deep search (small update files) visits 256.
// - A match so long that the positions inside it are not searched but only entered into the
//   tree with a short walk (the rest of the match stays their candidate, so a path may enter it
//   late): 96; 64 cost 0.1% on text. Not entering them at all cost 0.6% on text. The deep
//   search keeps 160.
// - Up to the end of a match of 32 or more, positions get a 16-node search: the path most
//   likely runs through that match, and the short search still finds what could end it early.
// - The segment that one cheapest path covers: 128 KiB (96.68, 97.21, 97.00%). 32 KiB gave
//   96.81, 97.22, 97.02%, 8 KiB 97.27, 97.33, 97.10%: the prices of a longer segment rest on
//   more symbols, and fewer paths end at a segment's cut.
// - Prices: from the segment before, plus half the statistics carried before it (96.68, 97.21,
//   96.96%; the segment before alone 96.68, 97.21, 97.00%; its last 8192 symbols alone 96.71,
//   97.29, 97.09%).
// - The paths per segment: one, with the prices of the segment before carried over. A second
//   path with the first one's prices was 0.08 and 0.15% smaller on text and the mixed sample,
//   0.15% larger on programs, at 25% more time; the deep search keeps two.
// - A piece of a longer stream (lh5pack on several threads) prices its first segment with a path
//   of its own first, as nothing is carried into it: in 1 MiB pieces 96.77, 97.22, 96.97%
//   instead of 96.90, 97.27, 97.04%.
constexpr int kBestDepth = 48;
constexpr int kDeepDepth = 256;
constexpr int kLongMatch = 96;
constexpr int kDeepLongMatch = 160;
constexpr int kLongish = 32;
constexpr int kAfterLongDepth = 16;
constexpr uint32_t kSegment = 131072;
constexpr int kPasses = 1;
constexpr int kDeepPasses = 2;

inline void InsertIfRoom(MatchFinder &mf, uint32_t p) {
    if (mf.end() - p >= 4) mf.Insert(p);
}

}  // namespace

SymbolPrices::SymbolPrices() {
    for (int i = 0; i < NC; ++i) literalLength[i] = i < 256 ? 8 : 6;
    for (int p = 0; p < NP; ++p) position[p] = 3 + (p > 1 ? p - 1 : 0);
}

void SymbolPrices::From(const BlockStats &stats) {
    uint32_t c[NC], p[NP];
    for (int i = 0; i < NC; ++i) c[i] = stats.c[i] * 8 + 1;
    for (int i = 0; i < NP; ++i) p[i] = stats.p[i] * 8 + 1;
    uint8_t cLen[NC], pLen[NP];
    BuildLengths(c, NC, kMaxCodeLength, cLen);
    BuildLengths(p, NP, kMaxCodeLength, pLen);
    for (int i = 0; i < NC; ++i) literalLength[i] = cLen[i];
    for (int i = 0; i < NP; ++i) position[i] = pLen[i] + (i > 1 ? i - 1 : 0);
}

void SymbolPrices::Carry(const BlockStats &recent) {
    for (int i = 0; i < NC; ++i) carried_.c[i] = carried_.c[i] / 2 + recent.c[i];
    for (int i = 0; i < NP; ++i) carried_.p[i] = carried_.p[i] / 2 + recent.p[i];
    From(carried_);
}

void LazyParser::Emit(Symbol s, BlockSplitter &out) {
    out.Add(s);
    recent_.Add(s);
    if (recent_.symbols == kRepriceSymbols) {
        prices_.Carry(recent_);
        recent_ = BlockStats();
    }
}

void LazyParser::Parse(MatchFinder &mf, uint32_t *posInOut, uint32_t stop, uint32_t limit,
                       BlockSplitter &out) {
    uint32_t pos = *posInOut;
    auto literals = [&](uint32_t from, int n) {
        const uint8_t *b = mf.At(from);
        uint32_t bits = 0;
        for (int i = 0; i < n; ++i) bits += prices_.literalLength[b[i]];
        return bits;
    };
    // A short match pays only when it costs less than its bytes as literals.
    auto worth = [&](uint32_t at, int length, uint32_t distance) {
        return length >= kAlwaysWorth || prices_.Match(length, distance) < literals(at, length);
    };
    while (pos < stop) {
        uint32_t distance = 0;
        int length = mf.Longest(pos, limit, kLazyChain, kLazyNice, &distance);
        if (length && !worth(pos, length, distance)) length = 0;
        InsertIfRoom(mf, pos);
        if (length == 0) {
            Emit(Literal(*mf.At(pos)), out);
            ++pos;
            continue;
        }
        // Put the match off while a literal and the next position's match cover the same
        // bytes for less (the shorter side filled up with literals).
        while (length < kLazyLimit && pos + 1 < stop) {
            uint32_t nextDistance = 0;
            const int chain = length >= kGoodLength ? kLazyChain / 4 : kLazyChain;
            const int next = mf.Longest(pos + 1, limit, chain, kLazyNice, &nextDistance);
            if (next == 0 || !worth(pos + 1, next, nextDistance)) break;
            uint32_t now = prices_.Match(length, distance);
            uint32_t later = prices_.literalLength[*mf.At(pos)] + prices_.Match(next, nextDistance);
            if (next + 1 > length) {
                now += literals(pos + uint32_t(length), next + 1 - length);
            } else {
                later += literals(pos + 1 + uint32_t(next), length - next - 1);
            }
            if (later >= now) break;
            Emit(Literal(*mf.At(pos)), out);
            ++pos;
            InsertIfRoom(mf, pos);
            length = next;
            distance = nextDistance;
        }
        Emit(Match(length, distance), out);
        for (uint32_t p = pos + 1; p < pos + uint32_t(length); ++p) InsertIfRoom(mf, p);
        pos += uint32_t(length);
    }
    *posInOut = pos;
}

void LazyParser::Enter(MatchFinder &mf, uint32_t from, uint32_t to) {
    for (uint32_t p = from; p < to; ++p) InsertIfRoom(mf, p);
}

void OptimalParser::Enter(MatchFinder &mf, uint32_t from, uint32_t to, uint32_t limit) {
    MatchCandidate unused[kMaxMatch];
    for (uint32_t p = from; p < to; ++p) {
        tree_.FindAndEnter(mf, p, limit, deep_ ? kDeepDepth : kBestDepth, unused);
    }
}

void OptimalParser::Cheapest(const uint8_t *bytes, uint32_t n, std::vector<Symbol> &path) {
    constexpr uint32_t kInfinite = 0xFFFFFFFF;
    cost_.assign(n + 1, kInfinite);
    from_.resize(n + 1);
    fromDistance_.resize(n + 1);
    // Plain pointers: through the members, every store would make the compiler reload them.
    uint32_t *const cost = cost_.data();
    uint32_t *const from = from_.data();
    uint16_t *const fromDistance = fromDistance_.data();
    const uint32_t *const start = candidateStart_.data();
    const MatchCandidate *const candidates = candidates_.data();
    // The prices in local arrays too, which no store through those pointers can change.
    uint32_t literalPrice[NC], positionPrice[NP];
    std::copy(prices_.literalLength, prices_.literalLength + NC, literalPrice);
    std::copy(prices_.position, prices_.position + NP, positionPrice);
    const uint32_t *const lengthPrice = literalPrice + format::kMatchBias;
    cost[0] = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t here = cost[i];
        const uint32_t lit = here + literalPrice[bytes[i]];
        if (lit < cost[i + 1]) {
            cost[i + 1] = lit;
            from[i + 1] = 1;
        }
        const uint32_t last = start[i + 1];
        for (uint32_t k = start[i]; k < last; ++k) {
            const MatchCandidate m = candidates[k];
            const uint32_t base = here + positionPrice[PositionSymbol(m.distance - 1)];
            uint32_t *const to = cost + i;
            for (int len = m.shortest; len <= m.length; ++len) {
                const uint32_t c = base + lengthPrice[len];
                if (c < to[len]) {
                    to[len] = c;
                    from[i + len] = uint32_t(len);
                    fromDistance[i + len] = uint16_t(m.distance);
                }
            }
        }
    }
    path.clear();
    for (uint32_t j = n; j > 0;) {
        const uint32_t len = from_[j];
        path.push_back(len == 1 ? Literal(bytes[j - 1]) : Match(int(len), fromDistance_[j]));
        j -= len;
    }
    std::reverse(path.begin(), path.end());
}

void OptimalParser::Parse(MatchFinder &mf, uint32_t *posInOut, uint32_t stop, uint32_t limit,
                          BlockSplitter &out) {
    std::vector<Symbol> path;
    MatchCandidate unused[kMaxMatch];
    while (*posInOut < stop) {
        const uint32_t start = *posInOut;
        const uint32_t n = std::min(kSegment, stop - start);
        candidateStart_.assign(n + 1, 0);
        size_t used = 0;  // candidates_ in use; the tree writes a position's straight after them
        uint32_t skipUntil = 0;
        uint32_t skipDistance = 0;
        uint32_t reachUntil = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t p = start + i;
            candidateStart_[i] = uint32_t(used);
            if (candidates_.size() < used + kMaxMatch) candidates_.resize(2 * (used + kMaxMatch));
            MatchCandidate *const found = candidates_.data() + used;
            // Paths end at the segment's end: no candidate reaches past it.
            const uint32_t room = std::min<uint32_t>(n - i, kMaxMatch);
            if (p < skipUntil) {
                // Inside a long match: only its own rest, so a path may still enter it late.
                const int len = int(std::min(skipUntil - p, room));
                if (len >= kMinMatch) {
                    found[0] = MatchCandidate{uint16_t(len), uint16_t(len), skipDistance};
                    ++used;
                }
                tree_.FindAndEnter(mf, p, limit, kAfterLongDepth, unused);
                continue;
            }
            // Just after a long match the path most likely runs through it: a shorter search
            // finds what could end it early.
            const int depth = deep_ ? kDeepDepth : p < reachUntil ? kAfterLongDepth : kBestDepth;
            int k = tree_.FindAndEnter(mf, p, limit, depth, found);
            if (k == 0) continue;
            const MatchCandidate longest = found[k - 1];
            if (longest.length >= kLongish) {
                reachUntil = std::max(reachUntil, p + longest.length);
            }
            if (longest.length >= (deep_ ? kDeepLongMatch : kLongMatch)) {
                skipUntil = p + longest.length;
                skipDistance = longest.distance;
            }
            if (room < uint32_t(kMaxMatch)) {
                int kept = 0;
                for (; kept < k && found[kept].shortest <= room; ++kept) {
                    found[kept].length = uint16_t(std::min<uint32_t>(found[kept].length, room));
                }
                k = kept;
            }
            used += size_t(k);
        }
        candidateStart_[n] = uint32_t(used);

        const uint8_t *bytes = mf.At(start);
        BlockStats stats;
        const int passes = deep_ || (first_ && priceFirstTwice_) ? kDeepPasses : kPasses;
        first_ = false;
        for (int pass = 0; pass < passes - 1; ++pass) {
            Cheapest(bytes, n, path);
            stats = BlockStats();
            for (const Symbol &s : path) stats.Add(s);
            prices_.From(stats);
        }
        Cheapest(bytes, n, path);
        stats = BlockStats();
        for (const Symbol &s : path) {
            stats.Add(s);
            out.Add(s);
        }
        prices_.Carry(stats);
        *posInOut = start + n;
    }
}

}  // namespace lh5
