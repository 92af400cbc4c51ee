// Damaged streams: whatever the bytes, the reader never hangs, crashes or writes outside its
// tables; it reports the damage through Damaged() and from then on hands out zero bytes. Also
// the framing checks, reads past the end, SkipTo, and decoder-only vectors that no archiver we
// run writes (a block of one literal repeated without any bits per symbol).

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "lh5/decoding_reader.h"
#include "lh5/file_source.h"
#include "lh5/block_writer.h"
#include "lh5/encoder.h"
#include "tests/lh5/support.h"

namespace lh5test {
namespace {

using lh5::DecodingReader;

// Builds raw -lh5- data bit by bit.
Bytes Bits(const std::function<void(lh5::BitWriter &)> &write) {
    Bytes out;
    lh5::BitWriter w(out);
    write(w);
    w.Flush();
    return out;
}

// Reads n bytes; returns them.
Bytes ReadAll(uint32_t n) {
    Bytes out(n);
    for (auto &b : out) b = DecodingReader::NextByte();
    return out;
}

// A code length in the 3-bit form, 7 and up as 1 bits ended by a 0.
void SmallLength(lh5::BitWriter &w, int k) {
    if (k <= 6) {
        w.Put(3, uint32_t(k));
    } else {
        w.Put(k - 3, (1u << (k - 3)) - 2);
    }
}
// The single-symbol form of the pre-tree (5-bit fields), literal/length code (9) or positions (4).
void Single(lh5::BitWriter &w, int bits, uint32_t symbol) {
    w.Put(bits, 0);
    w.Put(bits, symbol);
}

TEST(Lh5DecoderVectors, SingleLiteralBlockTakesNoBitsPerSymbol) {
    // 5000 symbols of one literal: the whole block is its header.
    const Bytes data = Bits([](lh5::BitWriter &w) {
        w.Put(16, 5000);
        Single(w, 5, 0);
        Single(w, 9, 'Z');
        Single(w, 4, 0);
    });
    EXPECT_EQ(data.size(), 7u);  // 16 + 10 + 18 + 8 bits
    const Bytes framed = Frame(data, 5000);
    EXPECT_EQ(DecodeFromMemory(framed, 5000), Bytes(5000, 'Z'));
    EXPECT_EQ(DecodingReader::Damaged(), 0);
}

// One block of one symbol: a match of 5 bytes from 100 bytes before the first byte.
Bytes MatchBeforeTheStart() {
    return Bits([](lh5::BitWriter &w) {
        w.Put(16, 1);
        Single(w, 5, 0);
        Single(w, 9, 256 + 5 - 3);
        Single(w, 4, 7);  // distance - 1 = 64 + 6 extra bits
        w.Put(6, 35);
    });
}

TEST(Lh5DecoderVectors, DictionaryStartsAsBlanksAfterEveryReset) {
    const Bytes framed = Frame(MatchBeforeTheStart(), 5);
    EXPECT_EQ(DecodeFromMemory(framed, 5), Bytes(5, ' '));
    EXPECT_EQ(DecodingReader::Damaged(), 0);
    // Whatever the previous stream left in the window.
    DecodeFromMemory(Frame(lh5::Encode(Bytes(9000, 'q')), 9000), 9000);
    EXPECT_EQ(DecodeFromMemory(framed, 5), Bytes(5, ' '));
}

TEST(Lh5DecoderVectors, IncompleteCodeDecodesUntilItsHole) {
    // Pre-tree: one item, "length 1", for every literal/length symbol listed; one listed, so the
    // code is symbol 0 = "0" and "1" leads nowhere. Four zero bits, then a one bit.
    const Bytes data = Bits([](lh5::BitWriter &w) {
        w.Put(16, 10);
        Single(w, 5, 3);
        w.Put(9, 1);
        Single(w, 4, 0);
        w.Put(5, 0b00001);
    });
    const Bytes framed = Frame(data, 10);
    ASSERT_EQ(DecodingReader::ResetFromMemory(framed.data(), uint32_t(framed.size())), 1);
    const Bytes out = ReadAll(10);
    EXPECT_EQ(DecodingReader::Damaged(), 1);
    EXPECT_EQ(out, Bytes(10, 0));  // the window with the hole is not handed out
}

struct DamagedCase {
    const char *name;
    std::function<void(lh5::BitWriter &)> write;
};

const DamagedCase kDamaged[] = {
    {"block_of_no_symbols", [](lh5::BitWriter &w) { w.Put(16, 0); }},
    {"pre_tree_count_above_19", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         w.Put(5, 20);
     }},
    {"pre_tree_single_symbol_above_18", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         Single(w, 5, 19);
     }},
    {"pre_tree_oversubscribed", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         w.Put(5, 3);
         for (int i = 0; i < 3; ++i) SmallLength(w, 1);
         w.Put(2, 0);
     }},
    {"pre_tree_length_above_16", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         w.Put(5, 1);
         w.Put(14, 0x3FFE);  // 7 and ten more 1 bits: 17
     }},
    {"literal_count_above_510", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         Single(w, 5, 3);
         w.Put(9, 511);
     }},
    {"literal_single_symbol_above_509", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         Single(w, 5, 0);
         Single(w, 9, 510);
     }},
    {"zero_run_past_the_alphabet", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         Single(w, 5, 2);  // every item: 20 + 9 bits zero lengths
         w.Put(9, 100);
         w.Put(9, 511);  // 531 zeros
     }},
    {"literal_code_oversubscribed", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         Single(w, 5, 3);  // every item is length 1
         w.Put(9, 3);
     }},
    {"position_count_above_14", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         Single(w, 5, 0);
         Single(w, 9, 'a');
         w.Put(4, 15);
     }},
    {"position_single_symbol_above_13", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         Single(w, 5, 0);
         Single(w, 9, 'a');
         Single(w, 4, 14);
     }},
    {"position_code_oversubscribed", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         Single(w, 5, 0);
         Single(w, 9, 'a');
         w.Put(4, 3);
         for (int i = 0; i < 3; ++i) SmallLength(w, 1);
     }},
    {"match_whose_position_code_has_a_hole", [](lh5::BitWriter &w) {
         w.Put(16, 1);
         Single(w, 5, 0);
         Single(w, 9, 300);  // every symbol a match
         w.Put(4, 1);        // position code: symbol 0 is "0", "1" leads nowhere
         SmallLength(w, 1);
         w.Put(8, 0xFF);
     }},
};

TEST(Lh5DecoderDamage, BadHeadersAreReportedAndYieldZeros) {
    for (const DamagedCase &c : kDamaged) {
        SCOPED_TRACE(c.name);
        const Bytes framed = Frame(Bits(c.write), 20000);
        ASSERT_EQ(DecodingReader::ResetFromMemory(framed.data(), uint32_t(framed.size())), 1);
        const Bytes out = ReadAll(20000);
        EXPECT_EQ(DecodingReader::Damaged(), 1);
        EXPECT_EQ(DecodingReader::Consumed(), 20000u);
        EXPECT_EQ(out, Bytes(20000, 0));
    }
}

TEST(Lh5DecoderDamage, EveryTruncationIsReported) {
    // Cutting any number of bytes off a stream takes bits it needs: never silently wrong.
    for (const char *name : {"text_8193", "abc", "run_of_one_byte"}) {
        const Bytes &in = InputNamed(name);
        const Bytes data = lh5::Encode(in);
        for (size_t cut = 0; cut < data.size(); ++cut) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(cut));
            const Bytes framed = Frame(Bytes(data.begin(), data.begin() + long(cut)), uint32_t(in.size()));
            ASSERT_EQ(DecodingReader::ResetFromMemory(framed.data(), uint32_t(framed.size())), 1);
            Bytes out(in.size());
            DecodingReader::ReadBytes(uint32_t(out.size()), out.data());
            ASSERT_EQ(DecodingReader::Damaged(), 1);
        }
    }
}

TEST(Lh5DecoderDamage, TruncatedFileIsReported) {
    ScratchDir scratch("truncated");
    const Bytes &in = InputNamed("text_60k");
    const Bytes framed = *lh5::EncodeFramed(in);
    ASSERT_GT(framed.size(), 3 * DecodingReader::kInputSize / 2);
    // The framing promises more than the file holds: a read comes up short.
    const std::string path = scratch / "short";
    WriteFile(path, Bytes(framed.begin(), framed.end() - 1000));
    DecodeFromFile(path, uint32_t(in.size()));
    EXPECT_EQ(DecodingReader::Damaged(), 1);
    // A file too short for the framing itself.
    WriteFile(path, Bytes(5, 1));
    {
        lh5::FileSource file;
        std::string error;
        ASSERT_TRUE(file.Open(path, &error)) << error;
        EXPECT_EQ(DecodingReader::ResetFromSource(file), 0);
        EXPECT_EQ(DecodingReader::Damaged(), 1);
        EXPECT_EQ(DecodingReader::NextByte(), 0);
    }
    // A source whose reads fail: at the framing, and after the first chunk of data.
    struct FailingSource final : lh5::ByteSource {
        Bytes bytes;
        size_t at = 0;
        int Read(uint8_t *to, uint32_t size) override {
            if (size > bytes.size() - at) return 0;
            std::copy_n(bytes.begin() + long(at), size, to);
            at += size;
            return 1;
        }
    };
    FailingSource none;
    EXPECT_EQ(DecodingReader::ResetFromSource(none), 0);
    EXPECT_EQ(DecodingReader::Damaged(), 1);
    FailingSource firstChunk;
    firstChunk.bytes.assign(framed.begin(), framed.begin() + 8 + DecodingReader::kInputSize);
    ASSERT_EQ(DecodingReader::ResetFromSource(firstChunk), 1);
    Bytes out(in.size());
    DecodingReader::ReadBytes(uint32_t(out.size()), out.data());
    EXPECT_EQ(DecodingReader::Damaged(), 1);
    EXPECT_EQ(firstChunk.at, firstChunk.bytes.size());
    // What the tools open is a regular file; a directory or a device is refused by name.
    lh5::FileSource file;
    std::string error;
    EXPECT_FALSE(file.Open(scratch.path(), &error));
    EXPECT_EQ(error, std::strerror(EISDIR));
    EXPECT_FALSE(file.Open("/dev/null", &error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(file.Open(scratch / "missing", &error));
    EXPECT_EQ(error, std::strerror(ENOENT));
    EXPECT_EQ(file.Read(out.data(), 1), 0);
}

TEST(Lh5DecoderDamage, GarbageNeverHangsAndIsReported) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        Bytes data(1 + rng() % 200);
        for (auto &b : data) b = uint8_t(rng());
        // Far more output than such a short stream can describe.
        const Bytes framed = Frame(data, 300000);
        ASSERT_EQ(DecodingReader::ResetFromMemory(framed.data(), uint32_t(framed.size())), 1);
        Bytes out(300000);
        DecodingReader::ReadBytes(uint32_t(out.size()), out.data());
        EXPECT_EQ(DecodingReader::Consumed(), 300000u);
        EXPECT_EQ(DecodingReader::Damaged(), 1) << "round " << round;
    }
}

TEST(Lh5DecoderDamage, FramingThatDoesNotFitIsRefused) {
    const Bytes data = lh5::Encode(InputNamed("text_8192"));
    Bytes framed = Frame(data, 8192);
    struct Case {
        const char *name;
        uint32_t size;
    };
    const Case cases[] = {{"no_bytes", 0},
                          {"header_cut", 7},
                          {"data_cut", uint32_t(framed.size() - 1)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodingReader::ResetFromMemory(framed.data(), c.size), 0);
        EXPECT_EQ(DecodingReader::Damaged(), 1);
        EXPECT_EQ(DecodingReader::NextByte(), 0);
    }
    EXPECT_EQ(DecodingReader::ResetFromMemory(nullptr, 100), 0);
    // More compressed data than the input buffer holds cannot come from memory.
    Bytes big(8 + DecodingReader::kInputSize + 1, 0);
    big[1] = 0x20;  // compressed size 8193
    big[0] = 0x01;
    EXPECT_EQ(DecodingReader::ResetFromMemory(big.data(), uint32_t(big.size())), 0);
    // And a good stream afterwards reads cleanly: the damage belongs to the stream, not the reader.
    EXPECT_EQ(DecodeFromMemory(framed, 8192), InputNamed("text_8192"));
    EXPECT_EQ(DecodingReader::Damaged(), 0);
}

TEST(Lh5DecoderEnd, ReadPastTheEndYieldsZeroAndIsReported) {
    const Bytes &in = InputNamed("text_8193");
    const Bytes framed = *lh5::EncodeFramed(in);
    EXPECT_EQ(DecodeFromMemory(framed, 8193), in);
    EXPECT_EQ(DecodingReader::Damaged(), 0);
    EXPECT_EQ(DecodingReader::NextByte(), 0);
    EXPECT_EQ(DecodingReader::Consumed(), 8194u);
    EXPECT_EQ(DecodingReader::Damaged(), 1);
    // An empty stream has nothing to hand out.
    const Bytes empty = Frame({}, 0);
    ASSERT_EQ(DecodingReader::ResetFromMemory(empty.data(), uint32_t(empty.size())), 1);
    EXPECT_EQ(DecodingReader::UncompressedSize(), 0u);
    EXPECT_EQ(DecodingReader::Damaged(), 0);
    EXPECT_EQ(DecodingReader::NextByte(), 0);
    EXPECT_EQ(DecodingReader::Damaged(), 1);
}

TEST(Lh5DecoderSkip, SkipToMovesForwardOnly) {
    const Bytes &in = InputNamed("text_60k");
    ScratchDir scratch("skip");
    const std::string path = scratch / "s";
    WriteFile(path, *lh5::EncodeFramed(in));
    lh5::FileSource file;
    std::string error;
    ASSERT_TRUE(file.Open(path, &error)) << error;
    ASSERT_EQ(DecodingReader::ResetFromSource(file), 1);
    // Across several windows, then within one; the next byte is the one at the offset.
    for (uint32_t offset : {5u, 20000u, 20001u, 40000u}) {
        DecodingReader::SkipTo(offset);
        EXPECT_EQ(DecodingReader::Consumed(), offset);
        EXPECT_EQ(DecodingReader::NextByte(), in[offset]) << offset;
    }
    // Backwards does nothing.
    DecodingReader::SkipTo(100);
    EXPECT_EQ(DecodingReader::Consumed(), 40001u);
    EXPECT_EQ(DecodingReader::NextByte(), in[40001]);
    // To the end exactly is fine; once there, SkipTo does nothing.
    DecodingReader::SkipTo(uint32_t(in.size()));
    EXPECT_EQ(DecodingReader::Damaged(), 0);
    DecodingReader::SkipTo(uint32_t(in.size()) + 50);
    EXPECT_EQ(DecodingReader::Consumed(), in.size());
    EXPECT_EQ(DecodingReader::Damaged(), 0);
    // Past the end from inside the stream: damage, and the count stands at the offset.
    ASSERT_TRUE(file.Seek(0));
    ASSERT_EQ(DecodingReader::ResetFromSource(file), 1);
    DecodingReader::SkipTo(uint32_t(in.size()) + 50);
    EXPECT_EQ(DecodingReader::Consumed(), in.size() + 50);
    EXPECT_EQ(DecodingReader::Damaged(), 1);
}

}  // namespace
}  // namespace lh5test
