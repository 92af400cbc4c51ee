// Patches of files whose content repeats (disk images, archives of look-alike members): every
// block of the new file stands in the old file more than once, and a forward walk that takes the
// wrong copy passes over everything in between for good. The patch must stay as small as the
// edits, whichever copy a block also stands in.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mkupdate/anchor_index.h"
#include "mkupdate/patch_builder.h"

namespace mkupdate {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes randomBytes(std::mt19937_64 &rng, size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Scattered replacements, insertions and removals of 1 to 32 bytes.
void scatterEdits(Bytes &data, int count, std::mt19937_64 &rng) {
    for (int k = 0; k < count; ++k) {
        const size_t at = rng() % (data.size() - 64), n = 1 + rng() % 32;
        switch (rng() % 3) {
        case 0:
            for (size_t j = 0; j < n; ++j) data[at + j] = static_cast<uint8_t>(rng());
            break;
        case 1: {
            const Bytes more = randomBytes(rng, n);
            data.insert(data.begin() + long(at), more.begin(), more.end());
            break;
        }
        default:
            data.erase(data.begin() + long(at), data.begin() + long(at + n));
        }
    }
}

struct RepeatCase {
    const char *name;
    Bytes (*old)(std::mt19937_64 &rng);
};

constexpr size_t kUnit = size_t(1) << 20;

const RepeatCase kCases[] = {
    // One block of 1 MiB three times over and a half: every place has three or four twins.
    {"one block repeated",
     [](std::mt19937_64 &rng) {
         const Bytes unit = randomBytes(rng, kUnit);
         Bytes old;
         for (int k = 0; k < 3; ++k) old.insert(old.end(), unit.begin(), unit.end());
         old.insert(old.end(), unit.begin(), unit.begin() + kUnit / 2);
         return old;
     }},
    // The copies differ a little from each other: the right twin is the one whose own edits the
    // new file keeps.
    {"copies that differ",
     [](std::mt19937_64 &rng) {
         const Bytes unit = randomBytes(rng, kUnit);
         Bytes old;
         for (int k = 0; k < 3; ++k) {
             Bytes copy = unit;
             scatterEdits(copy, 40, rng);
             old.insert(old.end(), copy.begin(), copy.end());
         }
         return old;
     }},
    // 4 KiB sectors drawn from a small pool, a quarter of them empty.
    {"sectors from a pool",
     [](std::mt19937_64 &rng) {
         std::vector<Bytes> pool;
         for (int k = 0; k < 24; ++k) pool.push_back(randomBytes(rng, 4096));
         for (int k = 0; k < 8; ++k) pool.push_back(Bytes(4096, 0));
         Bytes old;
         for (size_t k = 0; k < 3 * kUnit / 4096; ++k) {
             const Bytes &sector = pool[rng() % pool.size()];
             old.insert(old.end(), sector.begin(), sector.end());
         }
         return old;
     }},
};

TEST(RepeatedContent, PatchStaysAsSmallAsTheEdits) {
    constexpr int kEdits = 400;
    // An edit carries at most 32 new bytes and two or three commands of three bytes.
    constexpr size_t kMaxPatch = kEdits * (32 + 9);
    for (const RepeatCase &c : kCases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 rng(26);
        const Bytes old = c.old(rng);
        Bytes neu = old;
        scatterEdits(neu, kEdits, rng);
        const Bytes patch = buildPatch(old, neu);
        Bytes out;
        ASSERT_TRUE(applyPatch(old, patch, out));
        EXPECT_TRUE(out == neu);
        EXPECT_LE(patch.size(), kMaxPatch);
    }
}

// A block that stands at five places (on the sampling grid of both steps): its bucket lists every
// one, the latest first, and tells how many lie at or after a place (those a forward walk may
// still copy).
TEST(AnchorIndex, BucketHoldsEveryPlaceLatestFirst) {
    std::mt19937_64 rng(3);
    const Bytes block = randomBytes(rng, 16);
    Bytes old;
    std::vector<uint64_t> places;
    for (int k = 0; k < 5; ++k) {
        const Bytes filler = randomBytes(rng, 1000 + 8 * size_t(k));
        old.insert(old.end(), filler.begin(), filler.end());
        places.push_back(old.size());
        old.insert(old.end(), block.begin(), block.end());
    }
    for (uint64_t step : {1, 8}) {
        SCOPED_TRACE(step);
        const AnchorIndex index(old.data(), 0, old.size(), 16, step);
        const std::span<const uint32_t> bucket = index.samples(index.hash().of(block.data()));
        std::vector<uint64_t> found;
        for (uint32_t sample : bucket) {
            const uint64_t p = index.position(sample);
            if (std::equal(block.begin(), block.end(), old.begin() + long(p))) found.push_back(p);
        }
        EXPECT_EQ(found, std::vector<uint64_t>(places.rbegin(), places.rend()));
        for (size_t k = 1; k < bucket.size(); ++k) EXPECT_GT(bucket[k - 1], bucket[k]);
        EXPECT_EQ(index.countFrom(bucket, 0), bucket.size());
        const size_t fromThird = index.countFrom(bucket, places[2]);
        ASSERT_GE(fromThird, 3u);
        EXPECT_GE(index.position(bucket[fromThird - 1]), places[2]);
        if (fromThird < bucket.size()) {
            EXPECT_LT(index.position(bucket[fromThird]), places[2]);
        }
    }
}

}  // namespace
}  // namespace mkupdate
