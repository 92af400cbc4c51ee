// Our encoder's streams: they decode to the input through APPLIER's reader, in every mode, from
// memory and from a file; feeding the encoder in pieces changes nothing; the code lengths it
// chooses form limited, complete prefix codes; sizes beyond the framing are refused.
#include <algorithm>
#include <functional>
#include <numeric>
#include <queue>
#include <random>

#include <gtest/gtest.h>

#include "lh5/block_writer.h"
#include "lh5/decoding_reader.h"
#include "lh5/encoder.h"
#include "lh5/huffman.h"
#include "tests/lh5/support.h"

namespace lh5test {
namespace {

using lh5::DecodingReader;

struct Mode {
    const char *name;
    lh5::Options options;
};
const Mode kModes[] = {{"default", lh5::Options{false}},
                        {"best", lh5::Options{true}},
                        {"best, deep search", lh5::Options{true, true}}};

TEST(Lh5Encoder, EveryInputRoundTripsThroughTheDecodingReader) {
    ScratchDir scratch("encoder");
    for (const Mode &mode : kModes) {
        for (const auto &in : CodecInputs()) {
            SCOPED_TRACE(std::string(mode.name) + " " + in.name);
            auto framed = lh5::EncodeFramed(in.bytes, mode.options);
            ASSERT_TRUE(framed.has_value());
            const uint32_t size = uint32_t(in.bytes.size());
            ASSERT_GE(framed->size(), 8u);
            // From memory only what fits the reader's input buffer; larger is refused.
            const bool fits = framed->size() - 8 <= DecodingReader::kInputSize;
            EXPECT_EQ(DecodingReader::ResetFromMemory(framed->data(), uint32_t(framed->size())),
                      fits ? 1 : 0);
            if (fits) {
                EXPECT_EQ(DecodingReader::UncompressedSize(), size);
                EXPECT_EQ(DecodeFromMemory(*framed, size), in.bytes);
                EXPECT_EQ(DecodingReader::Damaged(), 0);
            }
            const std::string path = scratch / (in.name + "." + mode.name);
            WriteFile(path, *framed);
            EXPECT_EQ(DecodeFromFile(path, size), in.bytes);
            EXPECT_EQ(DecodingReader::Consumed(), size);
            EXPECT_EQ(DecodingReader::Damaged(), 0);
        }
    }
}

TEST(Lh5Encoder, ShrinksWhatRepeats) {
    // Not a size target: a check that matches and codes are used at all.
    for (const char *name : {"run_of_one_byte", "text_60k", "periodic_across_windows"}) {
        const Bytes &in = InputNamed(name);
        for (const Mode &mode : kModes) {
            EXPECT_LT(lh5::Encode(in, mode.options).size(), in.size() / 3) << name << " " << mode.name;
        }
    }
    // Random bytes cost little more than themselves (literal codes of 8 bits and headers).
    const Bytes &noise = InputNamed("random_5000");
    EXPECT_LT(lh5::Encode(noise).size(), noise.size() + noise.size() / 50);
}

TEST(Lh5Encoder, PiecesGiveTheSameStreamAsOneBuffer) {
    Bytes big = InputNamed("own_binary_120k");
    const Bytes &text = InputNamed("text_60k");
    for (int i = 0; i < 3; ++i) big.insert(big.end(), text.begin(), text.end());  // past 256 KiB
    for (const Mode &mode : kModes) {
        const Bytes whole = lh5::Encode(big, mode.options);
        for (size_t piece : {size_t(1), size_t(4093), size_t(65536)}) {
            Bytes streamed;
            lh5::Encoder encoder(mode.options, [&](const uint8_t *d, size_t n) {
                streamed.insert(streamed.end(), d, d + n);
            });
            for (size_t at = 0; at < big.size(); at += piece) {
                if (piece == 1 && at > 20000) piece = 7919;  // keep the byte-wise run short
                ASSERT_TRUE(encoder.Write(big.data() + at, std::min(piece, big.size() - at)));
            }
            encoder.Finish();
            EXPECT_EQ(encoder.bytesIn(), big.size());
            EXPECT_EQ(encoder.bytesOut(), whole.size());
            EXPECT_EQ(streamed, whole) << mode.name << " in pieces of " << piece;
        }
    }
}

TEST(Lh5Encoder, RefusesInputBeyondTheFraming) {
    uint8_t byte = 1;
    lh5::Encoder encoder(lh5::Options{}, [](const uint8_t *, size_t) {});
    ASSERT_TRUE(encoder.Write(&byte, 1));
    // Refused before a byte is read, so the size need not be backed by memory.
    EXPECT_FALSE(encoder.Write(&byte, size_t(lh5::kMaxFramedSize)));
    EXPECT_EQ(encoder.bytesIn(), 1u);
}

// Frequencies that force long codes: a Fibonacci sequence gives a Huffman tree one level deeper
// per symbol.
std::vector<uint32_t> Fibonacci(int n) {
    std::vector<uint32_t> f(n);
    f[0] = f[1] = 1;
    for (int i = 2; i < n; ++i) f[i] = f[i - 1] + f[i - 2];
    return f;
}

TEST(Lh5Huffman, LengthsFormCompleteLimitedCodes) {
    struct Case {
        const char *name;
        std::vector<uint32_t> freq;
    };
    std::vector<uint32_t> uniform(510, 7);
    std::vector<uint32_t> sparse(510, 0);
    sparse[3] = 100;
    sparse[400] = 1;
    sparse[509] = 1;
    const Case cases[] = {{"fibonacci_30", Fibonacci(30)},
                          {"uniform_510", uniform},
                          {"sparse", sparse},
                          {"two", {0, 5, 0, 9}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = int(c.freq.size());
        std::vector<uint8_t> len(n);
        lh5::BuildLengths(c.freq.data(), n, lh5::kMaxCodeLength, len.data());
        uint64_t kraft = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(len[i] == 0, c.freq[i] == 0) << "symbol " << i;
            EXPECT_LE(len[i], lh5::kMaxCodeLength);
            if (len[i]) kraft += uint64_t(1) << (lh5::kMaxCodeLength - len[i]);
        }
        EXPECT_EQ(kraft, uint64_t(1) << lh5::kMaxCodeLength);
        // Canonical codes: distinct, and none a prefix of another.
        std::vector<uint16_t> codes(n);
        lh5::BuildCodes(len.data(), n, codes.data());
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                if (a == b || !len[a] || !len[b] || len[a] > len[b]) continue;
                EXPECT_NE(codes[b] >> (len[b] - len[a]), codes[a]) << a << " prefixes " << b;
            }
        }
    }
}

TEST(Lh5Huffman, UnlimitedCaseIsOptimal) {
    // Frequencies 1, 1, 2, 4, 8: the Huffman lengths are 4, 4, 3, 2, 1 (cost 1*4+1*4+2*3+4*2+8).
    const uint32_t freq[] = {8, 1, 4, 1, 2};
    uint8_t len[5];
    lh5::BuildLengths(freq, 5, lh5::kMaxCodeLength, len);
    EXPECT_EQ(std::vector<uint8_t>(len, len + 5), (std::vector<uint8_t>{1, 4, 2, 4, 3}));
    // A limit below the natural depth still yields a complete code with the rarest deepest.
    const std::vector<uint32_t> fib = Fibonacci(20);
    std::vector<uint8_t> limited(fib.size());
    lh5::BuildLengths(fib.data(), int(fib.size()), 8, limited.data());
    EXPECT_EQ(*std::max_element(limited.begin(), limited.end()), 8);
    EXPECT_TRUE(std::is_sorted(limited.rbegin(), limited.rend()));
}

// The cost (sum of frequency times length) of an optimal prefix code without a length limit.
uint64_t HuffmanCost(const std::vector<uint32_t> &freq) {
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> q;
    for (uint32_t f : freq) {
        if (f) q.push(f);
    }
    uint64_t cost = 0;
    while (q.size() > 1) {
        const uint64_t a = q.top();
        q.pop();
        const uint64_t b = q.top();
        q.pop();
        cost += a + b;
        q.push(a + b);
    }
    return cost;
}

TEST(Lh5Huffman, LengthsAreOptimalForFrequenciesOfEveryMagnitude) {
    // The symbols are ordered by frequency a byte at a time: frequencies that differ only in
    // their higher bytes, or only in their lowest, must still come out in order.
    std::mt19937 random(26);
    for (uint32_t top : {200u, 70000u, 20000000u, 0xFFFFFFFFu / 1024}) {
        SCOPED_TRACE(top);
        std::vector<uint32_t> freq(300);
        // Within a factor of two, so that the length limit never binds.
        for (uint32_t &f : freq) f = random() % 3 == 0 ? 0 : top / 2 + random() % (top / 2);
        freq[7] = top;      // a few exactly one apart in the lowest byte
        freq[8] = top - 1;
        freq[9] = top - 256;
        std::vector<uint8_t> len(freq.size());
        lh5::BuildLengths(freq.data(), int(freq.size()), lh5::kMaxCodeLength, len.data());
        uint64_t cost = 0;
        int longest = 0;
        for (size_t i = 0; i < freq.size(); ++i) {
            cost += uint64_t(freq[i]) * len[i];
            longest = std::max<int>(longest, len[i]);
        }
        ASSERT_LT(longest, lh5::kMaxCodeLength);
        EXPECT_EQ(cost, HuffmanCost(freq));  // nothing cheaper exists
        // And a more frequent symbol never has the longer code.
        for (size_t a = 0; a < freq.size(); ++a) {
            for (size_t b = 0; b < freq.size(); ++b) {
                if (freq[a] && freq[b] && freq[a] > freq[b]) {
                    EXPECT_LE(len[a], len[b]) << a << " " << b;
                }
            }
        }
    }
}

TEST(Lh5BitWriter, WritesEveryWidthMostSignificantBitFirst) {
    // Widths of 0 to 32 bits in a long run (past the writer's own buffer), read back bit by bit.
    std::mt19937 random(5);
    std::vector<std::pair<int, uint32_t>> puts;
    for (int i = 0; i < 5000; ++i) {
        const int bits = int(random() % 33);
        const uint32_t value = bits == 32 ? uint32_t(random()) : uint32_t(random()) & ((1u << bits) - 1);
        puts.emplace_back(bits, value);
    }
    std::vector<uint8_t> out;
    {
        lh5::BitWriter w(out);
        for (auto [bits, value] : puts) w.Put(bits, value);
        w.Flush();
    }
    size_t bit = 0;
    auto next = [&] {
        const int b = (out[bit / 8] >> (7 - bit % 8)) & 1;
        ++bit;
        return uint32_t(b);
    };
    size_t total = 0;
    for (auto [bits, value] : puts) total += size_t(bits);
    ASSERT_EQ(out.size(), (total + 7) / 8);
    for (auto [bits, value] : puts) {
        uint32_t got = 0;
        for (int i = 0; i < bits; ++i) got = got << 1 | next();
        ASSERT_EQ(got, value) << "at bit " << bit;
    }
    while (bit < out.size() * 8) EXPECT_EQ(next(), 0u);  // the padding
}

}  // namespace
}  // namespace lh5test
