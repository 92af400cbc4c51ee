// The -lh5- decoder behind DecodingReader: the compressed byte source, the bit reader, block
// headers with their three Huffman codes, and the refill that decodes a whole window at a time.
//
// Bit layout. Codes are read most significant bit first. The bit reader keeps up to 64 bits
// left-aligned in a 64-bit word (the next bit to take is bit 63), so a code is looked up from the
// top 16 bits without shifting bytes in one at a time; it is refilled a byte at a time when fewer
// than 44 bits are left, enough for a literal/length code, a position code and its extra bits.
//
// Tables. The literal/length code (510 symbols) is looked up with its top 12 bits, the pre-tree
// and position codes (19 and 14 symbols) with their top 8 bits. A table entry below the alphabet
// size is a symbol; an entry at or above it is a node of the decoding tree for codes longer than
// the table width, walked with the bits below the table's bits (1 right, 0 left). Tree nodes are
// numbered from the alphabet size up, so the literal/length nodes (510 and up) never meet the
// nodes of the two small codes, and the pre-tree's nodes are dead once the position code is
// built. kNoEntry marks a table slot or child that no code reaches: code lengths that do not fill
// the code space leave such holes, and a stream that runs into one is damaged.
//
// Damage. Every value taken from the input is checked before it indexes a table: counts against
// the alphabet sizes, code lengths against 16, the code space against over-subscription, zero
// runs against the array end. Running out of compressed data is not itself an error (the bit
// reader looks ahead past the end and sees zero bytes), but taking one of those padding bits is:
// padBits counts the padding in the bit buffer, and taking into it means the data was truncated.
#include "applier/decoding_reader.h"

#include <cstring>

#include "applier/lh5_format.h"

namespace applier {
namespace {

using lh5format::CBIT;
using lh5format::kMaxCodeLength;
using lh5format::NC;
using lh5format::NP;
using lh5format::NT;
using lh5format::PBIT;
using lh5format::TBIT;
constexpr int kCTableBits = 12;
constexpr int kPTableBits = 8;
constexpr uint32_t kTreeNodes = 2 * NC - 1;
constexpr uint16_t kNoEntry = 0xFFFF;
using lh5format::kMatchBias;
constexpr uint32_t kWindowMask = DecodingReader::kWindowSize - 1;
// Bits a literal/length symbol may need: its code, a position code and 12 extra bits.
constexpr uint32_t kBitsPerSymbol = 16 + 16 + 12;

enum SourceKind { SourceMemory, SourceFile };

// Compressed byte source.
SourceKind sourceKind = SourceMemory;
FileHandle sourceFile = kNoFile;
uint8_t input[DecodingReader::kInputSize];
uint32_t inputPos = 0;
uint32_t inputEnd = 0;
uint32_t remainingCompressed = 0;

// Bit reader.
uint64_t bitBuffer = 0;
uint32_t bitCount = 0;
uint32_t padBits = 0;

// Current block.
uint32_t blockLeft = 0;
uint8_t cLen[NC];
uint16_t cTable[1 << kCTableBits];
uint8_t ptLen[NT];
uint16_t ptTable[1 << kPTableBits];
uint8_t pLen[NP];
uint16_t pTable[1 << kPTableBits];
uint16_t treeLeft[kTreeNodes];
uint16_t treeRight[kTreeNodes];

// Pending match.
uint32_t pendingLength = 0;
uint32_t pendingSource = 0;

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
        uint32_t got = 0;
        if (sourceKind != SourceFile || !Os().Read(sourceFile, input, want, &got) || got != want) {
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

    void Fill() {
        while (count <= 56) {
            buffer |= uint64_t(NextCompressedByte()) << (56 - count);
            count += 8;
        }
    }
    uint32_t Peek16() const { return uint32_t(buffer >> 48); }
    // n <= 16 and at least n bits present.
    void Drop(uint32_t n) {
        buffer <<= n;
        count -= n;
    }
    uint32_t Get(uint32_t n) {
        if (n == 0) return 0;
        if (count < n) Fill();
        uint32_t v = uint32_t(buffer >> (64 - n));
        Drop(n);
        return v;
    }
};

Bits LoadBits() { return Bits{bitBuffer, bitCount}; }
void StoreBits(const Bits &b) {
    bitBuffer = b.buffer;
    bitCount = b.count;
}

// Builds the lookup table of a canonical code from its lengths. Codes are assigned in order of
// length, and within one length in order of symbol. Returns 0 when a length is out of range, the
// lengths over-subscribe the code space, or the tree would run out of nodes.
int BuildTable(uint32_t nchar, const uint8_t *len, int tableBits, uint16_t *table,
               uint32_t nodeLimit) {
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

    const uint32_t tableSize = 1u << tableBits;
    const int jut = 16 - tableBits;
    for (uint32_t i = 0; i < tableSize; ++i) table[i] = kNoEntry;

    uint32_t avail = nchar;
    for (uint32_t ch = 0; ch < nchar; ++ch) {
        const int l = len[ch];
        if (l == 0) continue;
        const uint32_t code = start[l];
        start[l] += 1u << (16 - l);
        if (l <= tableBits) {
            const uint32_t first = code >> jut;
            const uint32_t last = first + (1u << (tableBits - l));
            for (uint32_t k = first; k < last; ++k) table[k] = uint16_t(ch);
            continue;
        }
        // Longer code: its top bits pick the table slot, the rest walk the tree.
        uint16_t *slot = &table[code >> jut];
        uint32_t bit = 1u << (jut - 1);
        for (int depth = l - tableBits; depth > 0; --depth, bit >>= 1) {
            if (*slot == kNoEntry) {
                if (avail >= nodeLimit) return 0;
                treeLeft[avail] = treeRight[avail] = kNoEntry;
                *slot = uint16_t(avail++);
            } else if (*slot < nchar) {
                return 0;  // a shorter code is a prefix of this one
            }
            slot = (code & bit) ? &treeRight[*slot] : &treeLeft[*slot];
        }
        if (*slot != kNoEntry) return 0;
        *slot = uint16_t(ch);
    }
    return 1;
}

// Decodes one symbol of a code whose table is tableBits wide. Returns kNoEntry when the bits
// lead into a hole of an incomplete code.
inline uint32_t DecodeSymbol(Bits &b, const uint16_t *table, int tableBits, const uint8_t *len,
                             uint32_t nchar) {
    const uint32_t peek = b.Peek16();
    uint32_t j = table[peek >> (16 - tableBits)];
    if (j >= nchar) {
        uint32_t bit = 1u << (15 - tableBits);
        do {
            if (j == kNoEntry || bit == 0) return kNoEntry;
            j = (peek & bit) ? treeRight[j] : treeLeft[j];
            bit >>= 1;
        } while (j >= nchar);
    }
    b.Drop(len[j]);
    return j;
}

// A count of 0 means a code of one symbol, which costs no bits: the next nbit bits name it, and
// every entry of the table decodes to it. Returns 0 when the symbol is past the alphabet.
int ReadSingleSymbolCode(Bits &b, int nbit, uint32_t symbols, uint8_t *len, uint16_t *table,
                         int tableBits) {
    const uint32_t only = b.Get(nbit);
    if (only >= symbols) return 0;
    std::memset(len, 0, symbols);
    for (uint32_t i = 0; i < (1u << tableBits); ++i) table[i] = uint16_t(only);
    return 1;
}

// Reads the lengths of the pre-tree or of the position code and builds its 8-bit table.
// zeroRunAfter is the index after which a 2-bit zero run follows (pre-tree only), else 0.
int ReadSmallCode(Bits &b, uint32_t nn, int nbit, uint32_t zeroRunAfter, uint8_t *len,
                  uint16_t *table) {
    const uint32_t n = b.Get(nbit);
    if (n == 0) return ReadSingleSymbolCode(b, nbit, nn, len, table, kPTableBits);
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
    return BuildTable(nn, len, kPTableBits, table, NC);
}

// Reads the literal/length code lengths through the pre-tree and builds the 12-bit table.
int ReadLiteralCode(Bits &b) {
    const uint32_t n = b.Get(CBIT);
    if (n == 0) return ReadSingleSymbolCode(b, CBIT, NC, cLen, cTable, kCTableBits);
    if (n > NC) return 0;
    uint32_t i = 0;
    while (i < n) {
        b.Fill();
        const uint32_t item = DecodeSymbol(b, ptTable, kPTableBits, ptLen, NT);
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
    return BuildTable(NC, cLen, kCTableBits, cTable, kTreeNodes);
}

int ReadBlockHeader(Bits &b) {
    blockLeft = b.Get(16);
    if (blockLeft == 0) return 0;
    return ReadSmallCode(b, NT, TBIT, 3, ptLen, ptTable) && ReadLiteralCode(b) &&
           ReadSmallCode(b, NP, PBIT, 0, pLen, pTable);
}

// Decodes n bytes into window positions 0..n-1. Returns 0 when the stream is found damaged.
int DecodeWindow(uint8_t *window, uint32_t n) {
    uint32_t r = 0;
    uint32_t length = pendingLength;
    uint32_t source = pendingSource;
    while (length > 0 && r < n) {
        window[r++] = window[source];
        source = (source + 1) & kWindowMask;
        --length;
    }

    Bits b = LoadBits();
    int ok = 1;
    while (r < n) {
        if (blockLeft == 0 && !ReadBlockHeader(b)) {
            ok = 0;
            break;
        }
        --blockLeft;
        if (b.count < kBitsPerSymbol) b.Fill();
        const uint32_t sym = DecodeSymbol(b, cTable, kCTableBits, cLen, NC);
        if (sym < 256) {
            window[r++] = uint8_t(sym);
            continue;
        }
        if (sym == kNoEntry) {
            ok = 0;
            break;
        }
        const uint32_t p = DecodeSymbol(b, pTable, kPTableBits, pLen, NP);
        if (p == kNoEntry) {
            ok = 0;
            break;
        }
        const uint32_t distance = p <= 1 ? p : (1u << (p - 1)) + b.Get(p - 1);
        length = sym - kMatchBias;
        source = (r - distance - 1) & kWindowMask;
        uint32_t take = n - r < length ? n - r : length;
        length -= take;
        if (source + take <= r || (source >= r + take && source + take <= kWindowMask + 1)) {
            // Source and destination do not overlap and the source does not wrap.
            std::memcpy(window + r, window + source, take);
            r += take;
            source = (source + take) & kWindowMask;
        } else {
            while (take-- > 0) {
                window[r++] = window[source];
                source = (source + 1) & kWindowMask;
            }
        }
    }
    StoreBits(b);
    pendingLength = length;
    pendingSource = source;
    // Taking a padding bit means the compressed data ended before the stream did.
    if (bitCount < padBits || damaged) ok = 0;
    return ok;
}

}  // namespace

uint8_t DecodingReader::window_[kWindowSize];
uint32_t DecodingReader::windowPos_ = 0;
uint32_t DecodingReader::windowEnd_ = 0;
uint32_t DecodingReader::consumed_ = 0;

void DecodingReader::ResetState() {
    consumed_ = 0;
    windowPos_ = windowEnd_ = 0;
    // A fresh dictionary, so that a stream decodes alike after every reset, whatever came before.
    // It starts as blanks, as in the LHA decoders: a match that reaches back before the first
    // byte reads blanks there too.
    std::memset(window_, ' ', sizeof window_);
    inputPos = inputEnd = 0;
    remainingCompressed = 0;
    bitBuffer = 0;
    bitCount = 0;
    padBits = 0;
    blockLeft = 0;
    pendingLength = 0;
    pendingSource = 0;
    uncompressedSize = 0;
    damaged = 0;
    sourceFile = kNoFile;
}

static void PrimeBits() {
    Bits b = LoadBits();
    b.Fill();
    StoreBits(b);
}

int DecodingReader::ResetFromMemory(const uint8_t *bytes, uint32_t size) {
    ResetState();
    sourceKind = SourceMemory;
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

int DecodingReader::ResetFromFile(FileHandle file) {
    ResetState();
    sourceKind = SourceFile;
    sourceFile = file;
    uint8_t frame[kFrameSize];
    uint32_t got = 0;
    if (!Os().Read(file, frame, kFrameSize, &got) || got != kFrameSize) {
        MarkDamaged();
        return 0;
    }
    remainingCompressed = ReadLe32(frame);
    uncompressedSize = ReadLe32(frame + 4);
    // A first chunk that comes up short marks the damage; the framing itself was read.
    PrimeBits();
    return 1;
}

void DecodingReader::RefillWindow() {
    if (!damaged) {
        if (consumed_ >= uncompressedSize) {
            MarkDamaged();  // a read past the end of the stream
        } else {
            const uint32_t left = uncompressedSize - consumed_;
            const uint32_t n = left < kWindowSize ? left : kWindowSize;
            if (DecodeWindow(window_, n)) {
                windowEnd_ = n;
            } else {
                MarkDamaged();
            }
        }
    }
    if (damaged) {
        std::memset(window_, 0, sizeof window_);
        windowEnd_ = kWindowSize;
    }
    windowPos_ = 0;
}

uint8_t DecodingReader::NextByteAfterRefill() {
    RefillWindow();
    ++consumed_;
    return window_[windowPos_++];
}

void DecodingReader::ReadBytes(uint32_t n, void *destination) {
    uint8_t *out = static_cast<uint8_t *>(destination);
    while (n > 0) {
        if (windowPos_ == windowEnd_) RefillWindow();
        uint32_t take = windowEnd_ - windowPos_;
        if (take > n) take = n;
        std::memcpy(out, window_ + windowPos_, take);
        out += take;
        n -= take;
        windowPos_ += take;
        consumed_ += take;
    }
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

}  // namespace applier
