// Streams encoded in pieces (lh5/piece_encoder.h) and joined bit by bit (lh5/bit_joiner.h), the
// way lh5pack encodes on several threads: the joined stream decodes, in our reader and in lhasa,
// to the input, with pieces that end at every bit position of a byte; matches reach back across
// a cut into the piece before; a piece with nothing before it is the one-thread stream.
#include <gtest/gtest.h>

#include <random>

#include "lh5/bit_joiner.h"
#include "lh5/encoder.h"
#include "lh5/format.h"
#include "lh5/piece_encoder.h"
#include "tests/lh5/support.h"

namespace lh5test {
namespace {

constexpr size_t kWindow = lh5::format::kWindowSize;

struct Mode {
    const char *name;
    lh5::Options options;
};
// The one-thread modes and the two lh5pack uses for pieces.
const Mode kModes[] = {
    {"default", lh5::Options{}},
    {"best", lh5::Options{.best = true}},
    {"deep_fine", lh5::Options{.best = true, .deep = true, .fineBlocks = true}},
};

Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (uint8_t &c : b) c = uint8_t(gen());
    return b;
}

// A program, text, records and a program again: statistics that change from piece to piece.
Bytes MixedInput() {
    Bytes input;
    for (const char *name : {"own_binary_120k", "text_60k", "records_50k", "text_with_noise"}) {
        const Bytes &more = InputNamed(name);
        input.insert(input.end(), more.begin(), more.end());
    }
    return input;
}

struct Joined {
    Bytes data;
    std::vector<int> endBits;  // each piece's bit count mod 8
};

// The input cut every pieceSize bytes, each piece with the window before it, joined in order.
Joined EncodeInPieces(const Bytes &input, size_t pieceSize, lh5::Options options) {
    Joined joined;
    lh5::BitJoiner joiner([&](const uint8_t *p, size_t n) {
        joined.data.insert(joined.data.end(), p, p + n);
    });
    const std::span<const uint8_t> all(input);
    for (size_t at = 0; at < input.size(); at += pieceSize) {
        const size_t from = at > kWindow ? at - kWindow : 0;
        const lh5::EncodedPiece piece = lh5::EncodePiece(
            all.subspan(from, at - from), all.subspan(at, std::min(pieceSize, input.size() - at)),
            options);
        joined.endBits.push_back(int(piece.bits % 8));
        joiner.Append(piece);
    }
    joiner.Finish();
    EXPECT_EQ(joiner.bytesOut(), joined.data.size());
    return joined;
}

TEST(Lh5Pieces, JoinedPiecesDecodeInOurReaderAndLhasa) {
    const Bytes input = MixedInput();
    for (const Mode &mode : kModes) {
        // Pieces shorter than a window (history from the one piece before), about one window,
        // and longer than the optimal parse's segments.
        for (size_t pieceSize : {size_t(5000), size_t(8192), size_t(20011), size_t(150000)}) {
            const std::string name = std::string(mode.name) + "_" + std::to_string(pieceSize);
            SCOPED_TRACE(name);
            const Joined joined = EncodeInPieces(input, pieceSize, mode.options);
            ExpectDecodesEverywhere(joined.data, input, name);
        }
    }
}

TEST(Lh5Pieces, PiecesEndAtEveryBitOfAByte) {
    // Many small pieces of random lengths' worth of text: the joiner meets every offset.
    const Bytes input = MixedInput();
    const Joined joined = EncodeInPieces(input, 3001, lh5::Options{});
    std::vector<bool> seen(8, false);
    for (int bits : joined.endBits) seen[size_t(bits)] = true;
    for (int b = 0; b < 8; ++b) EXPECT_TRUE(seen[size_t(b)]) << "no piece ends at bit " << b;
    ExpectDecodesEverywhere(joined.data, input, "bits");
}

TEST(Lh5Pieces, MatchesReachBackAcrossTheCut) {
    // Random bytes, then the same bytes again: the second piece is all matches into the first,
    // at distances up to the window's.
    const Bytes random = RandomBytes(kWindow - 1, 7);
    Bytes input = random;
    input.insert(input.end(), random.begin(), random.end());
    const std::span<const uint8_t> all(input);
    for (const Mode &mode : kModes) {
        SCOPED_TRACE(mode.name);
        const auto first = all.first(random.size());
        const auto second = all.subspan(random.size());
        const lh5::EncodedPiece alone = lh5::EncodePiece({}, second, mode.options);
        const lh5::EncodedPiece after = lh5::EncodePiece(first, second, mode.options);
        EXPECT_GT(alone.bits / 8, random.size());  // random bytes do not shrink on their own
        EXPECT_LT(after.bits / 8, random.size() / 50);
        lh5::EncodedPiece head = lh5::EncodePiece({}, first, mode.options);
        Bytes data;
        lh5::BitJoiner joiner([&](const uint8_t *p, size_t n) { data.insert(data.end(), p, p + n); });
        joiner.Append(head);
        joiner.Append(after);
        joiner.Finish();
        ExpectDecodesEverywhere(data, input, std::string("reach_") + mode.name);
    }
}

TEST(Lh5Pieces, APieceWithNothingBeforeItIsTheOneThreadStream) {
    // The lazy parse starts from the same state either way; the optimal parse prices a piece's
    // first segment twice, so only the default mode gives the very same bytes.
    for (const char *name : {"empty", "abc", "text_60k", "own_binary_120k"}) {
        SCOPED_TRACE(name);
        const Bytes &in = InputNamed(name);
        const lh5::EncodedPiece piece = lh5::EncodePiece({}, in, lh5::Options{});
        EXPECT_EQ(piece.bytes, lh5::Encode(in, lh5::Options{}));
        EXPECT_LE(piece.bits, piece.bytes.size() * 8);
        EXPECT_GT(piece.bits + 8, piece.bytes.size() * 8);
    }
}

TEST(Lh5Pieces, EmptyPiecesAddNothing) {
    const Bytes &text = InputNamed("text_60k");
    const std::span<const uint8_t> all(text);
    for (const Mode &mode : kModes) {
        SCOPED_TRACE(mode.name);
        const lh5::EncodedPiece empty = lh5::EncodePiece(all.first(20000), {}, mode.options);
        EXPECT_EQ(empty.bits, 0u);
        EXPECT_TRUE(empty.bytes.empty());
        Bytes data;
        lh5::BitJoiner joiner([&](const uint8_t *p, size_t n) { data.insert(data.end(), p, p + n); });
        joiner.Append(lh5::EncodePiece({}, all.first(20000), mode.options));
        joiner.Append(empty);
        joiner.Append(lh5::EncodePiece(all.subspan(20000 - kWindow, kWindow),
                                       all.subspan(20000), mode.options));
        joiner.Finish();
        ExpectDecodesEverywhere(data, text, std::string("empty_") + mode.name);
    }
}

}  // namespace
}  // namespace lh5test
