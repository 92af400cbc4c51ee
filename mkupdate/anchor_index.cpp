#include "mkupdate/anchor_index.h"

#include <algorithm>

namespace mkupdate {

RollingHash::RollingHash(unsigned width) : width_(width), top_(1) {
    for (unsigned k = 1; k < width; ++k) top_ *= kBase;
}

uint64_t RollingHash::of(const uint8_t *p) const {
    uint64_t h = 0;
    for (unsigned i = 0; i < width_; ++i) h = h * kBase + p[i];
    return h;
}

AnchorIndex::AnchorIndex(const uint8_t *old, uint64_t begin, uint64_t end, unsigned width,
                         uint64_t step)
    : hash_(width), step_(step), base_(begin) {
    if (end - begin < width) return;
    const uint64_t samples = (end - begin - width) / step + 1;
    unsigned bits = 4;
    while ((uint64_t(1) << bits) < samples && bits < 30) ++bits;
    shift_ = 64 - bits;
    start_.assign((size_t(1) << bits) + 1, 0);
    // Two passes of the hash: count the buckets, then fill each from its end, so that its
    // latest sample comes first. Hashing again costs less memory than a bucket kept per sample.
    // Each pass touches a bucket far from the last one; the buckets are fetched a few samples
    // ahead of their use (without it the build took twice as long as the look-ups).
    constexpr unsigned kAhead = 16;
    auto eachSample = [&](auto &&visit) {
        size_t ring[kAhead];
        uint64_t h = hash_.of(old + begin);
        uint32_t sample = 0;
        uint64_t untilSample = 0;  // bytes to the next sample
        for (uint64_t p = begin;; ++p) {
            if (untilSample-- == 0) {
                const size_t b = bucket(h);
                __builtin_prefetch(&start_[b], 1);
                if (sample >= kAhead) visit(sample - kAhead, ring[sample % kAhead]);
                ring[sample % kAhead] = b;
                ++sample;
                untilSample = step - 1;
            }
            if (p + width >= end) break;
            h = hash_.roll(h, old[p], old[p + width]);
        }
        for (uint32_t s = sample > kAhead ? sample - kAhead : 0; s < sample; ++s)
            visit(s, ring[s % kAhead]);
    };
    eachSample([&](uint32_t, size_t b) { ++start_[b]; });
    for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    positions_.resize(samples);
    // start_[b] ends bucket b; each sample placed moves it down, to the bucket's start at last.
    eachSample([&](uint32_t sample, size_t b) { positions_[--start_[b]] = sample; });
}

size_t AnchorIndex::countFrom(std::span<const uint32_t> bucket, uint64_t p) const {
    if (p <= base_) return bucket.size();
    const uint64_t first = (p - base_ + step_ - 1) / step_;  // the first sample at or after p
    return size_t(
        std::partition_point(bucket.begin(), bucket.end(), [&](uint32_t s) { return s >= first; }) -
        bucket.begin());
}

}  // namespace mkupdate
