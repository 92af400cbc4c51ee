// The decoder's fast paths: match copies of every distance class (one byte, under 8, under 16,
// 16 and more, the whole dictionary) that end past a window, so that their tail opens the next
// window; codes longer than the lookup tables; and ReadSpan, which hands the window's bytes out
// in place.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lh5/decoding_reader.h"
#include "lh5/file_source.h"
#include "lh5/encoder.h"
#include "tests/lh5/support.h"

namespace lh5test {
namespace {

using lh5::DecodingReader;

Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto &b : out) b = uint8_t(rng());
    return out;
}

// Random bytes up to just before a window's end, then a run repeating its last `period` bytes
// for 600 bytes: the encoder sends the run as matches of that distance, the first of them
// crossing the window's end.
Bytes PeriodicAcrossTheWindowEnd(uint32_t period, uint32_t seed) {
    const uint32_t runStart = DecodingReader::kWindowSize - 40;
    Bytes out = RandomBytes(runStart, seed);
    for (uint32_t i = 0; i < 600; ++i) out.push_back(out[out.size() - period]);
    const Bytes tail = RandomBytes(3000, seed + 1);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST(Lh5DecoderCopies, EveryDistanceClassAcrossTheWindowEnd) {
    ScratchDir scratch("copies");
    for (uint32_t period : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 255u, 4096u, 8000u}) {
        SCOPED_TRACE("period " + std::to_string(period));
        const Bytes in = PeriodicAcrossTheWindowEnd(period, period);
        for (bool best : {false, true}) {
            const auto framed = lh5::EncodeFramed(in, lh5::Options{best});
            ASSERT_TRUE(framed.has_value());
            // The run must have been sent as matches, or the test shows nothing.
            EXPECT_LT(framed->size(), in.size() - 400);
            const std::string path = scratch / ("p" + std::to_string(period));
            WriteFile(path, *framed);
            EXPECT_EQ(DecodeFromFile(path, uint32_t(in.size())), in);
            EXPECT_EQ(DecodingReader::Damaged(), 0);
        }
    }
}

// Skewed symbols, so that their Huffman codes grow a bit per symbol up to the 16-bit limit and
// the rare ones are longer than the literal/length table's 12 bits and the position table's 8:
// the decoder's hot loop then walks the tree for a literal, a match length and a position
// besides taking what the tables hold. Matches of 8 to 20 bytes (long enough for the encoder to
// keep them) reach back by distance classes 1 to 13 (up to 8192 bytes), each a quarter as likely
// as the one before. Literals are 24 letters with Fibonacci weights (long literal codes), or
// random bytes, so that the encoder finds no matches but the planted ones (long position codes).
// Counted once with an instrumented decoder: every seed and mode meets long literal/length codes,
// and the random-literal inputs long position codes (4-40 of them in the hot loop).
Bytes SkewedSymbols(size_t n, uint32_t seed, bool skewedLiterals) {
    std::mt19937 rng(seed);
    std::vector<double> fib = {1, 1};
    while (fib.size() < 24) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
    const std::vector<double> literalWeights(fib.rbegin(), fib.rend());
    std::vector<double> classWeights;
    for (int k = 0; k < 13; ++k) classWeights.push_back(double(1u << (2 * (12 - k))));
    std::discrete_distribution<int> literal(literalWeights.begin(), literalWeights.end());
    std::discrete_distribution<int> distanceClass(classWeights.begin(), classWeights.end());
    Bytes out;
    while (out.size() < n) {
        const uint32_t cls = uint32_t(distanceClass(rng)) + 1;  // distances 2^(cls-1)+1 .. 2^cls
        const uint32_t d = (1u << (cls - 1)) + 1 + uint32_t(rng()) % (1u << (cls - 1));
        if (rng() % 3 == 0 && d <= out.size()) {
            const uint32_t length = 8 + uint32_t(rng()) % 13;
            for (uint32_t i = 0; i < length; ++i) out.push_back(out[out.size() - d]);
        } else {
            out.push_back(skewedLiterals ? uint8_t('A' + literal(rng)) : uint8_t(rng()));
        }
    }
    out.resize(n);
    return out;
}

TEST(Lh5DecoderCodes, CodesLongerThanTheTablesDecode) {
    ScratchDir scratch("long-codes");
    for (bool skewedLiterals : {true, false}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            const Bytes in = SkewedSymbols(200000, seed, skewedLiterals);
            for (bool best : {false, true}) {
                SCOPED_TRACE(std::string(skewedLiterals ? "letters" : "random bytes") + ", seed " +
                             std::to_string(seed) + (best ? ", --best" : ""));
                const auto framed = lh5::EncodeFramed(in, lh5::Options{best});
                ASSERT_TRUE(framed.has_value());
                const std::string path = scratch / "s";
                WriteFile(path, *framed);
                EXPECT_EQ(DecodeFromFile(path, uint32_t(in.size())), in);
                EXPECT_EQ(DecodingReader::Damaged(), 0);
            }
        }
    }
}

TEST(Lh5DecoderSpans, SpansGiveTheStreamInPlaceAndNeverCrossAWindow) {
    const Bytes &in = InputNamed("text_60k");
    ScratchDir scratch("spans");
    const std::string path = scratch / "s";
    WriteFile(path, *lh5::EncodeFramed(in));
    for (uint32_t step : {1u, 7u, 4096u, 8192u, 100000u}) {
        SCOPED_TRACE("step " + std::to_string(step));
        lh5::FileSource file;
        std::string error;
        ASSERT_TRUE(file.Open(path, &error)) << error;
        ASSERT_EQ(DecodingReader::ResetFromSource(file), 1);
        Bytes out;
        while (out.size() < in.size()) {
            const uint32_t want = std::min<uint32_t>(step, uint32_t(in.size() - out.size()));
            const uint8_t *bytes = nullptr;
            const uint32_t got = DecodingReader::ReadSpan(want, &bytes);
            ASSERT_GE(got, 1u);
            ASSERT_LE(got, want);
            // A span ends at the window's end at the latest.
            ASSERT_LE(out.size() % DecodingReader::kWindowSize + got, DecodingReader::kWindowSize);
            out.insert(out.end(), bytes, bytes + got);
            EXPECT_EQ(DecodingReader::Consumed(), out.size());
        }
        EXPECT_EQ(out, in);
        EXPECT_EQ(DecodingReader::Damaged(), 0);
        const uint8_t *bytes = nullptr;
        EXPECT_EQ(DecodingReader::ReadSpan(0, &bytes), 0u);
        // Past the end: one window of zeros, and the damage is reported.
        const uint32_t got = DecodingReader::ReadSpan(10, &bytes);
        EXPECT_EQ(got, 10u);
        EXPECT_EQ(Bytes(bytes, bytes + got), Bytes(10, 0));
        EXPECT_EQ(DecodingReader::Damaged(), 1);
    }
}

}  // namespace
}  // namespace lh5test
