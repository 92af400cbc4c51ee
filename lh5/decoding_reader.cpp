// The -lh5- decoder behind DecodingReader: the compressed byte source, the bit reader, block
// headers with their three Huffman codes, and the refill that decodes a whole window at a time.
//
// Bit layout. Codes are read most significant bit first. The bit reader keeps up to 63 bits
// left-aligned in a 64-bit word (the next bit to take is bit 63), so a code is looked up from the
// top bits without shifting bytes in one at a time. While eight compressed bytes are at hand in
// the input buffer it is refilled with one unaligned 64-bit load, to at least 56 bits: enough
// for a literal/length code, a position code and its extra bits (16 + 16 + 12). Bits below the
// count are either zero or already the next input bits, so the load may overlap them. Near a
// chunk's end and at the end of the data it takes one byte at a time.
//
// Tables. The literal/length code (510 symbols) is looked up with its top 12 bits, the pre-tree
// and position codes (19 and 14 symbols) with their top 8 bits. Each entry carries what the hot
// loop needs at once: the symbol and its code length, and for the literal/length code two
// literals when both codes fit in the 12 bits (most text literals take 6 to 9 bits). An entry
// for a code longer than the table width names a node of the decoding tree, walked with the
// bits below the table's bits (1 right, 0 left). Tree nodes are numbered from the alphabet size
// up, so the literal/length nodes (510 and up) never meet the nodes of the two small codes, and
// the pre-tree's nodes are dead once the position code is built. kNoEntry marks a table slot or
// child that no code reaches: code lengths that do not fill the code space leave such holes,
// and a stream that runs into one is damaged.
//
// Window. The window sits behind a copy of the previous window (the dictionary), so a match
// source never wraps and a copy is a forward move of 16 bytes a step; the steps may run past the
// match into bytes not yet decoded or into the slack after the window. A refill stops at the
// first symbol that ends past the window; the bytes it wrote beyond the end (the carry) open the
// next window, where the dictionary is moved in front again.
//
// Damage. Every value taken from the input is checked before it indexes a table: counts against
// the alphabet sizes, code lengths against 16, the code space against over-subscription, zero
// runs against the array end, tree walks against holes. Distances need no check: 8192 bytes of
// dictionary lie in front of every window position. Running out of compressed data is not itself
// an error (the bit reader looks ahead past the end and sees zero bytes), but taking one of those
// padding bits is: padBits counts the padding in the bit buffer, and taking into it means the
// data was truncated.
#include "lh5/decoding_reader.h"

#include <cstring>

#include "lh5/format.h"

namespace lh5 {
namespace {

using format::CBIT;
using format::kMatchBias;
using format::kMaxCodeLength;
using format::NC;
using format::NP;
using format::NT;
using format::PBIT;
using format::TBIT;
constexpr int kCTableBits = 12;
constexpr int kPTableBits = 8;
constexpr uint32_t kTreeNodes = 2 * NC - 1;
constexpr uint16_t kNoEntry = 0xFFFF;
// Bits a literal/length symbol may need: its code, a position code and 12 extra bits.
constexpr uint32_t kBitsPerSymbol = 16 + 16 + 12;

// Literal/length table entry, 32 bits:
//   bits 0-5    bits the entry takes (both codes of a pair): the low six bits, so that the bit
//               buffer shifts by the entry itself (a 64-bit shift takes its count modulo 64)
//   bits 6-8    kind, below
//   bits 9-13   bits of the first symbol alone
//   bits 16-31  the literal (16-23) and a pair's second literal (24-31); the match length
//               (3-256); or the tree node
enum LiteralKind : uint32_t { KindLiteral, KindPair, KindMatch, KindTree, KindHole };
constexpr uint32_t kKindShift = 6;
constexpr uint32_t kKindMask = 7u << kKindShift;

constexpr uint32_t EntryKind(uint32_t e) { return (e & kKindMask) >> kKindShift; }
constexpr uint32_t EntryBits(uint32_t e) { return e & 63; }
constexpr uint32_t FirstBits(uint32_t e) { return (e >> 9) & 31; }
constexpr uint32_t LiteralEntry(uint32_t kind, uint32_t bits, uint32_t value) {
    return bits | kind << kKindShift | bits << 9 | value << 16;
}

// Pre-tree and position table entry, 32 bits: bits 0-5 the bits it takes (the code and the extra
// bits after it, for the shift as above), bits 6-10 the code length, bits 11-14 the extra bits
// (position code only), bits 16-29 the value: the symbol for the pre-tree,
// the match distance without its extra bits for the position code. Or kTreeFlag with the tree
// node in bits 16-29; a hole is a tree entry whose node lies past the tree.
constexpr uint32_t kTreeFlag = 1u << 31;
constexpr uint32_t SmallEntry(uint32_t bits, uint32_t extra, uint32_t value) {
    return (bits + extra) | bits << 6 | extra << 11 | value << 16;
}
constexpr uint32_t SmallTotal(uint32_t e) { return e & 63; }
constexpr uint32_t SmallBits(uint32_t e) { return (e >> 6) & 31; }
constexpr uint32_t SmallExtra(uint32_t e) { return (e >> 11) & 15; }
constexpr uint32_t SmallValue(uint32_t e) { return (e >> 16) & 0x3FFF; }

// Position symbol p: the distance back (1 for p = 0) is Distance(p) plus p - 1 extra bits.
constexpr uint32_t PositionExtra(uint32_t p) { return p <= 1 ? 0 : p - 1; }
constexpr uint32_t PositionBase(uint32_t p) { return p <= 1 ? p + 1 : (1u << (p - 1)) + 1; }

// Compressed byte source: null when the whole stream was copied in from memory.
ByteSource *source = nullptr;
uint8_t input[DecodingReader::kInputSize];
uint32_t inputPos = 0;
uint32_t inputEnd = 0;
uint32_t remainingCompressed = 0;  // bytes not yet taken into the bit reader

// Bit reader.
uint64_t bitBuffer = 0;
uint32_t bitCount = 0;
uint32_t padBits = 0;

// Current block.
uint32_t blockLeft = 0;
uint8_t cLen[NC];
uint32_t cTable[1 << kCTableBits];
uint8_t ptLen[NT];
uint32_t ptTable[1 << kPTableBits];
uint8_t pLen[NP];
uint32_t pTable[1 << kPTableBits];
uint16_t treeLeft[kTreeNodes];
uint16_t treeRight[kTreeNodes];

// Bytes the last refill decoded past its window's end.
uint32_t carry = 0;

uint32_t uncompressedSize = 0;
int damaged = 0;

uint32_t ReadLe32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void MarkDamaged() { damaged = 1; }

// One compressed byte; 0 once the data is exhausted (counted as padding) or a read fails.
uint8_t NextCompressedByte() {
    if (remainingCompressed == 0) {
        padBits += 8;
        return 0;
    }
    if (inputPos == inputEnd) {
        uint32_t want = remainingCompressed < DecodingReader::kInputSize
                            ? remainingCompressed
                            : DecodingReader::kInputSize;
        if (source == nullptr || !source->Read(input, want)) {
            MarkDamaged();
            remainingCompressed = 0;
            padBits += 8;
            return 0;
        }
        inputPos = 0;
        inputEnd = want;
    }
    --remainingCompressed;
    return input[inputPos++];
}

// The bit reader works on a local copy inside the refill loop, so that stores into the window
// (bytes, which alias everything) do not force it back to memory on every symbol.
struct Bits {
    uint64_t buffer;
    uint32_t count;

    // To at least 56 bits: with one load while eight input bytes are at hand (as the hot loop
    // refills; block headers read their code lengths through here), else byte by byte.
    void Fill() {
        if (count >= 56) return;
        if (inputEnd - inputPos >= 8) {
            uint64_t next;
            std::memcpy(&next, input + inputPos, 8);
            buffer |= __builtin_bswap64(next) >> count;
            const uint32_t taken = (63 - count) >> 3;
            inputPos += taken;
            remainingCompressed -= taken;
            count |= 56;
            return;
        }
        while (count < 56) {
            buffer |= uint64_t(NextCompressedByte()) << (56 - count);
            count += 8;
        }
    }
    uint32_t Peek16() const { return uint32_t(buffer >> 48); }
    // At least n bits present (n < 64).
    void Drop(uint32_t n) {
        buffer <<= n;
        count -= n;
    }
    // 0 < n <= 16 and at least n bits present.
    uint32_t Take(uint32_t n) {
        const uint32_t v = uint32_t(buffer >> (64 - n));
        Drop(n);
        return v;
    }
    uint32_t Get(uint32_t n) {
        if (n == 0) return 0;
        if (count < n) Fill();
        return Take(n);
    }
};

Bits LoadBits() { return Bits{bitBuffer, bitCount}; }
void StoreBits(const Bits &b) {
    bitBuffer = b.buffer;
    bitCount = b.count;
}

// How the entries of each table hold a symbol (with its code length), a tree node and a hole,
// and which node an entry names (kNoEntry for a hole, any value below the alphabet size for a
// symbol): BuildTable writes the finished entries at once.
struct LiteralSlots {
    static uint32_t Leaf(uint32_t sym, uint32_t bits) {
        return sym < 256 ? LiteralEntry(KindLiteral, bits, sym)
                         : LiteralEntry(KindMatch, bits, sym - kMatchBias);
    }
    static uint32_t Node(uint32_t node) { return LiteralEntry(KindTree, kCTableBits, node); }
    static uint32_t Hole() { return LiteralEntry(KindHole, 0, 0); }
    static uint32_t NodeOf(uint32_t e) {
        const uint32_t kind = EntryKind(e);
        return kind == KindTree ? e >> 16 : kind == KindHole ? kNoEntry : 0;
    }
};
struct PreTreeSlots {
    static uint32_t Leaf(uint32_t sym, uint32_t bits) { return SmallEntry(bits, 0, sym); }
    static uint32_t Node(uint32_t node) { return kTreeFlag | node << 16; }
    static uint32_t Hole() { return Node(kTreeNodes); }
    static uint32_t NodeOf(uint32_t e) {
        if (!(e & kTreeFlag)) return 0;
        return SmallValue(e) == kTreeNodes ? kNoEntry : SmallValue(e);
    }
};
struct PositionSlots : PreTreeSlots {
    static uint32_t Leaf(uint32_t p, uint32_t bits) {
        return SmallEntry(bits, PositionExtra(p), PositionBase(p));
    }
};

// Builds the lookup table of a canonical code from its lengths. Codes are assigned in order of
// length, and within one length in order of symbol. Returns 0 when a length is out of range, the
// lengths over-subscribe the code space, or the tree would run out of nodes. The tree's children
// are symbols (below nchar), nodes, or kNoEntry. codeEnd, when given, receives for each length k
// the end of the codes of at most k bits (left-aligned in 16 bits, as the codes come in order of
// length).
template <typename Slots>
int BuildTable(uint32_t nchar, const uint8_t *len, int tableBits, uint32_t *table,
               uint32_t nodeLimit, uint32_t *codeEnd = nullptr) {
    uint32_t count[kMaxCodeLength + 1] = {};
    for (uint32_t i = 0; i < nchar; ++i) {
        if (len[i] > kMaxCodeLength) return 0;
        ++count[len[i]];
    }
    // start[i]: the first code of length i, left-aligned in 16 bits.
    uint32_t start[kMaxCodeLength + 2];
    start[1] = 0;
    for (int i = 1; i <= kMaxCodeLength; ++i) start[i + 1] = start[i] + (count[i] << (16 - i));
    if (start[kMaxCodeLength + 1] > (1u << 16)) return 0;
    if (codeEnd) {
        for (int k = 0; k <= kMaxCodeLength; ++k) codeEnd[k] = start[k + 1];
    }

    // Codes of at most tableBits bits fill the slots below their end, in whole slots; only the
    // slots after it, of longer codes or of none, start as holes.
    const uint32_t tableSize = 1u << tableBits;
    const int jut = 16 - tableBits;
    const uint32_t hole = Slots::Hole();
    for (uint32_t i = start[tableBits + 1] >> jut; i < tableSize; ++i) table[i] = hole;

    uint32_t avail = nchar;
    for (uint32_t ch = 0; ch < nchar; ++ch) {
        const int l = len[ch];
        if (l == 0) continue;
        const uint32_t code = start[l];
        start[l] += 1u << (16 - l);
        if (l <= tableBits) {
            // 2^(tableBits - l) slots from a slot aligned to their count; four at a store when
            // they are four or more (filling the literal table is most of a block header's time).
            uint32_t *slot = table + (code >> jut);
            const uint32_t count = 1u << (tableBits - l);
            const uint32_t leaf = Slots::Leaf(ch, uint32_t(l));
            if (count >= 4) {
                const uint32_t four[4] = {leaf, leaf, leaf, leaf};
                for (uint32_t k = 0; k < count; k += 4) std::memcpy(slot + k, four, sizeof four);
            } else {
                for (uint32_t k = 0; k < count; ++k) slot[k] = leaf;
            }
            continue;
        }
        // Longer code: its top bits pick the table slot, the rest walk the tree.
        uint32_t node = Slots::NodeOf(table[code >> jut]);
        uint16_t *child = nullptr;
        uint32_t bit = 1u << (jut - 1);
        for (int depth = l - tableBits; depth > 0; --depth, bit >>= 1) {
            if (node == kNoEntry) {
                if (avail >= nodeLimit) return 0;
                treeLeft[avail] = treeRight[avail] = kNoEntry;
                node = avail++;
                if (child) {
                    *child = uint16_t(node);
                } else {
                    table[code >> jut] = Slots::Node(node);
                }
            } else if (node < nchar) {
                return 0;  // a shorter code is a prefix of this one
            }
            child = (code & bit) ? &treeRight[node] : &treeLeft[node];
            node = *child;
        }
        if (node != kNoEntry) return 0;
        *child = uint16_t(ch);
    }
    return 1;
}

// Follows the decoding tree from node with the bits of peek below the table's top tableBits.
// Returns the symbol, or kNoEntry when the bits lead into a hole of an incomplete code.
uint32_t WalkTree(uint32_t node, uint32_t peek, int tableBits, uint32_t nchar) {
    uint32_t bit = 1u << (15 - tableBits);
    do {
        if (node >= kTreeNodes || bit == 0) return kNoEntry;
        node = (peek & bit) ? treeRight[node] : treeLeft[node];
        bit >>= 1;
    } while (node >= nchar);
    return node;
}

// Joins each literal of the literal/length table with a second literal whose code fits in the
// bits that remain of the 12. A pair's second entry is read for its first literal only, which
// joining leaves as it is, so the order of the walk does not matter. The walk takes the slots of
// one code at a time: a literal of `first` bits fills 2^(12 - first) slots from an aligned one,
// and slot r of them looks its second symbol up at r << first. Only the codes of at most
// 12 - first bits fit after it, and they are the lowest (codeEnd, from BuildTable), so only the
// first slots of each literal are visited: few on binaries, whose literals take 8 bits and more.
void JoinLiteralPairs(const uint32_t *codeEnd) {
    constexpr uint32_t kSize = 1u << kCTableBits;
    uint32_t i = 0;
    while (i < kSize) {
        const uint32_t e = cTable[i];
        const uint32_t kind = EntryKind(e);
        const uint32_t first = FirstBits(e);
        // A tree entry or a hole fills one slot.
        const uint32_t slots = kind >= KindTree ? 1 : 1u << (kCTableBits - first);
        if (kind == KindLiteral && first < uint32_t(kCTableBits)) {
            const uint32_t room = kCTableBits - first;
            const uint32_t fit = codeEnd[room] >> (16 - room);
            for (uint32_t r = 0; r < fit && r < slots; ++r) {
                const uint32_t next = cTable[r << first];
                if (EntryKind(next) > KindPair) continue;
                cTable[i + r] = (first + FirstBits(next)) | KindPair << kKindShift | first << 9 |
                                (e & 0x00FF0000) | ((next << 8) & 0xFF000000);
            }
        }
        i += slots;
    }
}

// Decodes one pre-tree item. Returns kNoEntry on a hole.
inline uint32_t DecodePreTreeItem(Bits &b) {
    const uint32_t peek = b.Peek16();
    const uint32_t e = ptTable[peek >> (16 - kPTableBits)];
    if (!(e & kTreeFlag)) {
        b.Drop(SmallTotal(e));
        return SmallValue(e);
    }
    const uint32_t item = WalkTree(SmallValue(e), peek, kPTableBits, NT);
    if (item != kNoEntry) b.Drop(ptLen[item]);
    return item;
}

// A count of 0 means a code of one symbol, which costs no bits: the next nbit bits name it, and
// every entry of the table decodes to it. Returns 0 when the symbol is past the alphabet.
template <typename Slots>
int ReadSingleSymbolCode(Bits &b, int nbit, uint32_t symbols, uint8_t *len, uint32_t *table,
                         int tableBits) {
    const uint32_t only = b.Get(nbit);
    if (only >= symbols) return 0;
    std::memset(len, 0, symbols);
    const uint32_t leaf = Slots::Leaf(only, 0);
    for (uint32_t i = 0; i < (1u << tableBits); ++i) table[i] = leaf;
    return 1;
}

// Reads the lengths of the pre-tree or of the position code and builds its 8-bit table.
// zeroRunAfter is the index after which a 2-bit zero run follows (pre-tree only), else 0.
template <typename Slots>
int ReadSmallCode(Bits &b, uint32_t nn, int nbit, uint32_t zeroRunAfter, uint8_t *len,
                  uint32_t *table) {
    const uint32_t n = b.Get(nbit);
    if (n == 0) {
        return ReadSingleSymbolCode<Slots>(b, nbit, nn, len, table, kPTableBits);
    }
    if (n > nn) return 0;
    uint32_t i = 0;
    while (i < n) {
        b.Fill();
        const uint32_t peek = b.Peek16();
        uint32_t c = peek >> 13;
        if (c == 7) {
            // 7 and up: one more for each 1 bit that follows, ended by a 0 bit.
            for (uint32_t bit = 1u << 12; peek & bit; bit >>= 1) {
                if (++c > uint32_t(kMaxCodeLength)) return 0;
            }
        }
        b.Drop(c < 7 ? 3 : c - 3);
        len[i++] = uint8_t(c);
        if (i == zeroRunAfter) {
            for (uint32_t zeros = b.Get(2); zeros > 0 && i < nn; --zeros) len[i++] = 0;
        }
    }
    while (i < nn) len[i++] = 0;
    return BuildTable<Slots>(nn, len, kPTableBits, table, NC);
}

// Reads the literal/length code lengths through the pre-tree and builds the 12-bit table.
int ReadLiteralCode(Bits &b) {
    const uint32_t n = b.Get(CBIT);
    if (n == 0) {
        // One symbol of no bits: nothing to join.
        return ReadSingleSymbolCode<LiteralSlots>(b, CBIT, NC, cLen, cTable, kCTableBits);
    }
    if (n > NC) return 0;
    uint32_t i = 0;
    while (i < n) {
        b.Fill();
        const uint32_t item = DecodePreTreeItem(b);
        if (item == kNoEntry) return 0;
        if (item >= 3) {
            cLen[i++] = uint8_t(item - 2);
            continue;
        }
        uint32_t zeros = item == 0 ? 1 : item == 1 ? 3 + b.Get(4) : 20 + b.Get(CBIT);
        if (zeros > NC - i) return 0;
        while (zeros-- > 0) cLen[i++] = 0;
    }
    while (i < NC) cLen[i++] = 0;
    uint32_t codeEnd[kMaxCodeLength + 1];
    if (!BuildTable<LiteralSlots>(NC, cLen, kCTableBits, cTable, kTreeNodes, codeEnd)) return 0;
    JoinLiteralPairs(codeEnd);
    return 1;
}

int ReadBlockHeader(Bits &b) {
    blockLeft = b.Get(16);
    if (blockLeft == 0) return 0;
    return ReadSmallCode<PreTreeSlots>(b, NT, TBIT, 3, ptLen, ptTable) && ReadLiteralCode(b) &&
           ReadSmallCode<PositionSlots>(b, NP, PBIT, 0, pLen, pTable);
}

// Copies a match of length bytes from d bytes back (1 <= d <= 8192). The source lies in the
// dictionary or the window, never past dst; steps may write up to 15 bytes past the match. A
// step copies what is already in place: d bytes of it when the match overlaps itself.
inline void CopyMatch(uint8_t *dst, uint32_t d, uint32_t length) {
    const uint8_t *src = dst - d;
    uint8_t *const end = dst + length;
    if (d >= 16) {
        do {
            std::memcpy(dst, src, 16);
            dst += 16;
            src += 16;
        } while (dst < end);
    } else if (d >= 8) {
        do {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        } while (dst < end);
    } else if (d == 1) {
        const uint64_t run = *src * 0x0101010101010101ull;
        do {
            std::memcpy(dst, &run, 8);
            dst += 8;
        } while (dst < end);
    } else {
        do {
            uint64_t word;
            std::memcpy(&word, src, 8);
            std::memcpy(dst, &word, 8);
            dst += d;
            src += d;
        } while (dst < end);
    }
}

// The position entry of a code longer than the table's 8 bits, walked in the tree from entry e;
// 0 (no entry's value is 0) on a hole.
uint32_t LongPosition(const Bits &b, uint32_t e) {
    const uint32_t p = WalkTree(SmallValue(e), b.Peek16(), kPTableBits, NP);
    return p == kNoEntry ? 0 : SmallEntry(pLen[p], PositionExtra(p), PositionBase(p));
}

// The distance of position entry e (a leaf), with its extra bits, which must be present.
inline uint32_t TakeDistance(Bits &b, uint32_t e) {
    // Two shifts, so that no extra bits shift by 64.
    const uint32_t low = uint32_t((b.buffer << SmallBits(e)) >> 1 >> (63 - SmallExtra(e)));
    b.Drop(SmallTotal(e));
    return SmallValue(e) + low;
}

// Decodes the distance of a match: its position code and extra bits, which must be present.
// Returns 0 on a hole of the position code.
inline uint32_t DecodeDistance(Bits &b) {
    uint32_t e = pTable[b.buffer >> (64 - kPTableBits)];
    if (e & kTreeFlag) {
        e = LongPosition(b, e);
        if (e == 0) return 0;
    }
    return TakeDistance(b, e);
}

// The literal/length symbol of an entry that names a tree node or a hole, read from the top bits
// of buffer; kNoEntry on a hole. Its code length is cLen[symbol].
uint32_t LongSymbol(uint64_t buffer, uint32_t e) {
    if (EntryKind(e) == KindHole) return kNoEntry;
    return WalkTree(e >> 16, uint32_t(buffer >> 48), kCTableBits, NC);
}

// Decodes one symbol the careful way: a new block header when the block is used up, refills a
// byte at a time. Returns 0 when the stream is found damaged.
[[gnu::noinline]] int DecodeOneSymbol(Bits &b, uint8_t *window, uint32_t &r) {
    if (blockLeft == 0 && !ReadBlockHeader(b)) return 0;
    --blockLeft;
    if (b.count < kBitsPerSymbol) b.Fill();
    const uint32_t e = cTable[b.buffer >> (64 - kCTableBits)];
    uint32_t sym;
    switch (EntryKind(e)) {
    case KindLiteral:
    case KindPair:
        b.Drop(FirstBits(e));
        sym = (e >> 16) & 0xFF;
        break;
    case KindMatch:
        b.Drop(EntryBits(e));
        sym = (e >> 16) + kMatchBias;
        break;
    default:
        sym = LongSymbol(b.buffer, e);
        if (sym == kNoEntry) return 0;
        b.Drop(cLen[sym]);
    }
    if (sym < 256) {
        window[r++] = uint8_t(sym);
        return 1;
    }
    const uint32_t d = DecodeDistance(b);
    if (d == 0) return 0;
    CopyMatch(window + r, d, sym - kMatchBias);
    r += sym - kMatchBias;
    return 1;
}

// Symbols a block must have left for the hot loop: one step may take two pairs of literals, and
// a pair must never run into the next block's header.
constexpr uint32_t kFastBlockLeft = 4;

// The hot loop: decodes into window[r..] while r < n, the block has kFastBlockLeft symbols left
// and eight input bytes are at hand for the refill of every step. Keeps its state in locals:
// window stores would force globals back to memory. A refill leaves at least 56 bits. A step is
// a literal or pair (at most 12 bits) followed by another when the next entry is one too, or a
// match (at most 44 bits); either leaves the 12 bits from which the next entry is looked up
// before the refill, which then overlaps the table load. Both literal steps of a step may pass
// n by two bytes, and a match by its length: the slack after the window takes them.
// Returns the new r, or 0 when the stream is found damaged.
uint32_t DecodeFast(Bits &bits, uint8_t *window, uint32_t r, uint32_t n) {
    const uint8_t *in = input + inputPos;
    const uint8_t *const inLast = input + inputEnd - 8;
    uint8_t *out = window + r;
    uint8_t *const outEnd = window + n;
    uint32_t left = blockLeft;
    Bits b = bits;
    const auto refill = [&b, &in] {
        uint64_t next;
        std::memcpy(&next, in, 8);
        b.buffer |= __builtin_bswap64(next) >> b.count;
        in += (63 - b.count) >> 3;
        b.count |= 56;
    };
    // A literal or a pair: stores both bytes whatever the entry holds (the next step overwrites
    // what is not the data), in one store: they lie in the entry in memory order (bits 16-31 of
    // a little-endian word, as the refill's load also takes it).
    const auto literals = [&](uint32_t e, uint32_t kind) {
        const uint16_t both = uint16_t(e >> 16);
        std::memcpy(out, &both, 2);
        out += 1 + kind;
        left -= 1 + kind;
        b.Drop(EntryBits(e));
    };
    refill();
    uint32_t e = cTable[b.buffer >> (64 - kCTableBits)];
    for (;;) {
        const uint32_t kind = EntryKind(e);
        if (kind <= KindPair) {
            literals(e, kind);
            e = cTable[b.buffer >> (64 - kCTableBits)];
            const uint32_t second = EntryKind(e);
            if (second <= KindPair) {
                literals(e, second);
                e = cTable[b.buffer >> (64 - kCTableBits)];
            }
        } else if (kind == KindMatch) {
            // A leaf's distance is at least 1: only the tree walk can find a hole.
            --left;
            b.Drop(EntryBits(e));
            const uint32_t length = e >> 16;
            uint32_t position = pTable[b.buffer >> (64 - kPTableBits)];
            if (position & kTreeFlag) [[unlikely]] {
                position = LongPosition(b, position);
                if (position == 0) return 0;
            }
            CopyMatch(out, TakeDistance(b, position), length);
            out += length;
            e = cTable[b.buffer >> (64 - kCTableBits)];
        } else {
            // A code longer than the table, or a hole.
            --left;
            const uint32_t sym = LongSymbol(b.buffer, e);
            if (sym == kNoEntry) return 0;
            b.Drop(cLen[sym]);
            if (sym < 256) {
                *out++ = uint8_t(sym);
            } else {
                const uint32_t d = DecodeDistance(b);
                if (d == 0) return 0;
                CopyMatch(out, d, sym - kMatchBias);
                out += sym - kMatchBias;
            }
            e = cTable[b.buffer >> (64 - kCTableBits)];
        }
        if (out >= outEnd || left < kFastBlockLeft || in > inLast) break;
        refill();
    }
    bits = b;
    const uint32_t used = uint32_t(in - (input + inputPos));
    inputPos += used;
    remainingCompressed -= used;
    blockLeft = left;
    return uint32_t(out - window);
}

// Decodes into window[r..] until at least n bytes are there; returns the end, or 0 when the
// stream is found damaged.
uint32_t DecodeSymbols(Bits &b, uint8_t *window, uint32_t r, uint32_t n) {
    while (r < n) {
        if (blockLeft >= kFastBlockLeft && inputEnd - inputPos >= 8) {
            r = DecodeFast(b, window, r, n);
            if (r == 0) return 0;
        } else if (!DecodeOneSymbol(b, window, r)) {
            return 0;
        }
    }
    return r;
}

// Decodes n bytes into window positions 0..n-1, after the carry of the last refill. Returns 0
// when the stream is found damaged.
int DecodeWindow(uint8_t *window, uint32_t n) {
    Bits b = LoadBits();
    const uint32_t end = DecodeSymbols(b, window, carry, n);
    StoreBits(b);
    carry = end > n ? end - n : 0;
    // Taking a padding bit means the compressed data ended before the stream did.
    return end != 0 && bitCount >= padBits && !damaged;
}

}  // namespace

uint8_t DecodingReader::buffer_[2 * kWindowSize + kSlack];
uint32_t DecodingReader::windowPos_ = 0;
uint32_t DecodingReader::windowEnd_ = 0;
uint32_t DecodingReader::consumed_ = 0;

void DecodingReader::ResetState() {
    consumed_ = 0;
    windowPos_ = windowEnd_ = 0;
    // A fresh dictionary, so that a stream decodes alike after every reset, whatever came before.
    // It starts as blanks, as in the LHA decoders: a match that reaches back before the first
    // byte reads blanks there too.
    std::memset(buffer_, ' ', kWindowSize);
    inputPos = inputEnd = 0;
    remainingCompressed = 0;
    bitBuffer = 0;
    bitCount = 0;
    padBits = 0;
    blockLeft = 0;
    carry = 0;
    uncompressedSize = 0;
    damaged = 0;
    source = nullptr;
}

static void PrimeBits() {
    Bits b = LoadBits();
    b.Fill();
    StoreBits(b);
}

int DecodingReader::ResetFromMemory(const uint8_t *bytes, uint32_t size) {
    ResetState();
    if (bytes == nullptr || size < kFrameSize) {
        MarkDamaged();
        return 0;
    }
    const uint32_t compressed = ReadLe32(bytes);
    if (compressed > kInputSize || compressed > size - kFrameSize) {
        MarkDamaged();
        return 0;
    }
    uncompressedSize = ReadLe32(bytes + 4);
    std::memcpy(input, bytes + kFrameSize, compressed);
    inputEnd = compressed;
    remainingCompressed = compressed;
    PrimeBits();
    return 1;
}

int DecodingReader::ResetFromSource(ByteSource &from) {
    ResetState();
    source = &from;
    uint8_t frame[kFrameSize];
    if (!from.Read(frame, kFrameSize)) {
        MarkDamaged();
        return 0;
    }
    remainingCompressed = ReadLe32(frame);
    uncompressedSize = ReadLe32(frame + 4);
    // A first chunk that comes up short marks the damage; the framing itself was read.
    PrimeBits();
    return 1;
}

// The decoding loop is inlined here. Its place in the code mattered: the same instructions ran up
// to 5% slower at some addresses than at others, depending on the binary linked around them. On a
// 512-byte boundary it runs at the better speed in every binary.
[[gnu::aligned(512)]] void DecodingReader::RefillWindow() {
    if (!damaged) {
        if (consumed_ >= uncompressedSize) {
            MarkDamaged();  // a read past the end of the stream
        } else {
            const uint32_t left = uncompressedSize - consumed_;
            const uint32_t n = left < kWindowSize ? left : kWindowSize;
            // The last kWindowSize bytes become the dictionary, the carry the window's start.
            std::memmove(buffer_, buffer_ + windowEnd_, kWindowSize + carry);
            if (DecodeWindow(buffer_ + kWindowSize, n)) {
                windowEnd_ = n;
            } else {
                MarkDamaged();
            }
        }
    }
    if (damaged) {
        std::memset(buffer_ + kWindowSize, 0, kWindowSize);
        windowEnd_ = kWindowSize;
    }
    windowPos_ = 0;
}

uint8_t DecodingReader::NextByteAfterRefill() {
    RefillWindow();
    ++consumed_;
    return buffer_[kWindowSize + windowPos_++];
}

void DecodingReader::ReadBytes(uint32_t n, void *destination) {
    uint8_t *out = static_cast<uint8_t *>(destination);
    while (n > 0) {
        const uint8_t *bytes = nullptr;
        const uint32_t take = ReadSpan(n, &bytes);
        std::memcpy(out, bytes, take);
        out += take;
        n -= take;
    }
}

uint32_t DecodingReader::ReadSpan(uint32_t n, const uint8_t **bytes) {
    if (n > 0 && windowPos_ == windowEnd_) RefillWindow();
    uint32_t take = windowEnd_ - windowPos_;
    if (take > n) take = n;
    *bytes = buffer_ + kWindowSize + windowPos_;
    windowPos_ += take;
    consumed_ += take;
    return take;
}

uint32_t DecodingReader::UncompressedSize() { return uncompressedSize; }

void DecodingReader::SkipTo(uint32_t offset) {
    if (consumed_ >= uncompressedSize) return;
    while (consumed_ < offset) {
        if (windowPos_ == windowEnd_) RefillWindow();
        if (damaged) {
            consumed_ = offset;
            return;
        }
        uint32_t take = windowEnd_ - windowPos_;
        if (take > offset - consumed_) take = offset - consumed_;
        windowPos_ += take;
        consumed_ += take;
    }
}

int DecodingReader::Damaged() { return damaged; }

}  // namespace lh5
