// Blocks of -lh5-. A block is: its symbol count (16 bits); the pre-tree, a code over the items
// that describe the literal/length code lengths (a length 1..16 is item length+2; items 0, 1 and
// 2 are runs of 1, 3..18 and 20..531 zero lengths); the literal/length lengths in those items;
// the position code lengths; then the symbols. Small code lengths are 3 bits, 7 and up are a run
// of 1 bits ended by a 0. A code that has a single symbol (or none) is sent as a zero count
// followed by that symbol, and then costs no bits per use.
#include "lh5/block_writer.h"

#include <algorithm>

#include "lh5/huffman.h"

namespace lh5 {
namespace {

using format::CBIT;
using format::PBIT;
using format::TBIT;

// The only used symbol of a code, or -1 when two or more are used; 0 when none is.
int SingleSymbol(const uint32_t *freq, int n) {
    int found = -1;
    for (int i = 0; i < n; ++i) {
        if (freq[i] == 0) continue;
        if (found >= 0) return -1;
        found = i;
    }
    return found < 0 ? 0 : found;
}

// The pre-tree items describing the literal/length lengths, each with its extra bits.
struct Item {
    uint8_t item;
    uint8_t extraBits;
    uint16_t extra;
};

// At most one item per length (a run of 19 zeros takes two items for its 19): a fixed list, as
// the splitter plans a block for every candidate it weighs.
struct ItemList {
    Item items[NC];
    int count = 0;
    void push_back(Item it) { items[count++] = it; }
    const Item *begin() const { return items; }
    const Item *end() const { return items + count; }
};

int TrimmedCount(const uint8_t *len, int n) {
    while (n > 0 && len[n - 1] == 0) --n;
    return n;
}

void LengthItems(const uint8_t *cLen, ItemList &items) {
    const int n = TrimmedCount(cLen, NC);
    for (int i = 0; i < n;) {
        const int k = cLen[i++];
        if (k != 0) {
            items.push_back({uint8_t(k + 2), 0, 0});
            continue;
        }
        int run = 1;
        while (i < n && cLen[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int r = 0; r < run; ++r) items.push_back({0, 0, 0});
        } else if (run <= 18) {
            items.push_back({1, 4, uint16_t(run - 3)});
        } else if (run == 19) {
            items.push_back({0, 0, 0});
            items.push_back({1, 4, 15});
        } else {
            items.push_back({2, CBIT, uint16_t(run - 20)});
        }
    }
}

// Bits of one code length in the 3-bit / unary-extended form.
int SmallLengthBits(int k) { return k <= 6 ? 3 : k - 3; }

void PutSmallLength(BitWriter &out, int k) {
    if (k <= 6) {
        out.Put(3, uint32_t(k));
    } else {
        out.Put(k - 3, (1u << (k - 3)) - 2);
    }
}

// Bits of the lengths of the pre-tree or the position code as sent (with zeroRunAfter 3 for the
// pre-tree's 2-bit zero run after its third length).
uint64_t SmallCodeBits(const uint8_t *len, int nn, int nbit, int zeroRunAfter) {
    const int n = TrimmedCount(len, nn);
    uint64_t bits = nbit;
    for (int i = 0; i < n;) {
        bits += SmallLengthBits(len[i++]);
        if (i == zeroRunAfter) {
            bits += 2;
            for (int z = 0; z < 3 && i < n && len[i] == 0; ++z) ++i;
        }
    }
    return bits;
}

void PutSmallCode(BitWriter &out, const uint8_t *len, int nn, int nbit, int zeroRunAfter) {
    const int n = TrimmedCount(len, nn);
    out.Put(nbit, uint32_t(n));
    for (int i = 0; i < n;) {
        PutSmallLength(out, len[i++]);
        if (i == zeroRunAfter) {
            int z = 0;
            while (z < 3 && i < n && len[i] == 0) {
                ++i;
                ++z;
            }
            out.Put(2, uint32_t(z));
        }
    }
}

// Everything a block's header decides.
struct BlockPlan {
    int cSingle;  // the one literal/length symbol, or -1
    int pSingle;  // the one position symbol, or -1
    int tSingle;  // the one pre-tree item, or -1
    uint8_t cLen[NC];
    uint8_t pLen[NP];
    uint8_t tLen[NT];
    ItemList items;
};

void Plan(const BlockStats &s, BlockPlan &plan) {
    plan.cSingle = SingleSymbol(s.c, NC);
    plan.pSingle = SingleSymbol(s.p, NP);
    BuildLengths(s.c, NC, kMaxCodeLength, plan.cLen);
    BuildLengths(s.p, NP, kMaxCodeLength, plan.pLen);
    plan.items.count = 0;
    plan.tSingle = 0;
    std::fill(plan.tLen, plan.tLen + NT, 0);
    if (plan.cSingle >= 0) return;
    LengthItems(plan.cLen, plan.items);
    uint32_t tFreq[NT] = {};
    for (const Item &it : plan.items) ++tFreq[it.item];
    plan.tSingle = SingleSymbol(tFreq, NT);
    // Pre-tree lengths go out in the 3-bit form, which reaches 16 like the other codes.
    BuildLengths(tFreq, NT, kMaxCodeLength, plan.tLen);
}

uint64_t HeaderBits(const BlockPlan &plan) {
    uint64_t bits = 16;
    if (plan.cSingle >= 0) {
        bits += 2 * TBIT + 2 * CBIT;
    } else {
        bits += plan.tSingle >= 0 ? 2 * TBIT : SmallCodeBits(plan.tLen, NT, TBIT, 3);
        bits += CBIT;
        for (const Item &it : plan.items) bits += plan.tLen[it.item] + it.extraBits;
    }
    bits += plan.pSingle >= 0 ? 2 * PBIT : SmallCodeBits(plan.pLen, NP, PBIT, 0);
    return bits;
}

}  // namespace

void BlockStats::Add(const BlockStats &o) {
    for (int i = 0; i < NC; ++i) c[i] += o.c[i];
    for (int i = 0; i < NP; ++i) p[i] += o.p[i];
    symbols += o.symbols;
}

uint64_t BlockBits(const BlockStats &stats) {
    BlockPlan plan;
    Plan(stats, plan);
    uint64_t bits = HeaderBits(plan);
    for (int i = 0; i < NC; ++i) bits += uint64_t(stats.c[i]) * plan.cLen[i];
    for (int i = 0; i < NP; ++i) {
        bits += uint64_t(stats.p[i]) * (plan.pLen[i] + (i > 1 ? i - 1 : 0));
    }
    return bits;
}

void WriteBlock(BitWriter &out, const Symbol *symbols, size_t count, const BlockStats &stats) {
    BlockPlan plan;
    Plan(stats, plan);
    uint16_t cCode[NC], pCode[NP], tCode[NT];
    BuildCodes(plan.cLen, NC, cCode);
    BuildCodes(plan.pLen, NP, pCode);
    BuildCodes(plan.tLen, NT, tCode);

    out.Put(16, uint32_t(count));
    if (plan.cSingle >= 0) {
        out.Put(TBIT, 0);
        out.Put(TBIT, 0);
        out.Put(CBIT, 0);
        out.Put(CBIT, uint32_t(plan.cSingle));
    } else {
        if (plan.tSingle >= 0) {
            out.Put(TBIT, 0);
            out.Put(TBIT, uint32_t(plan.tSingle));
        } else {
            PutSmallCode(out, plan.tLen, NT, TBIT, 3);
        }
        out.Put(CBIT, uint32_t(TrimmedCount(plan.cLen, NC)));
        for (const Item &it : plan.items) {
            out.Put(plan.tLen[it.item], tCode[it.item]);
            if (it.extraBits) out.Put(it.extraBits, it.extra);
        }
    }
    if (plan.pSingle >= 0) {
        out.Put(PBIT, 0);
        out.Put(PBIT, uint32_t(plan.pSingle));
    } else {
        PutSmallCode(out, plan.pLen, NP, PBIT, 0);
    }

    for (size_t i = 0; i < count; ++i) {
        const Symbol s = symbols[i];
        out.Put(plan.cLen[s.code], cCode[s.code]);  // no bits for a single-symbol code
        if (s.code < 256) continue;
        // The position's code and its extra bits (at most 16 + 12) in one step.
        const int p = PositionSymbol(s.distance);
        const int extra = p > 1 ? p - 1 : 0;
        const uint32_t low = s.distance & ((1u << extra) - 1);
        out.Put(plan.pLen[p] + extra, uint32_t(pCode[p]) << extra | low);
    }
}

}  // namespace lh5
