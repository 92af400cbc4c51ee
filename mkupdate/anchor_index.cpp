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
    auto eachSample = [&](auto &&visit) {
        uint64_t h = hash_.of(old + begin);
        for (uint64_t p = begin;; ++p) {
            if ((p - begin) % step == 0) visit(static_cast<uint32_t>((p - begin) / step), h);
            if (p + width >= end) break;
            h = hash_.roll(h, old[p], old[p + width]);
        }
    };
    eachSample([&](uint32_t, uint64_t h) { ++start_[bucket(h)]; });
    for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    positions_.resize(samples);
    // start_[b] ends bucket b; each sample placed moves it down, to the bucket's start at last.
    eachSample([&](uint32_t sample, uint64_t h) { positions_[--start_[bucket(h)]] = sample; });
}

size_t AnchorIndex::countFrom(std::span<const uint32_t> bucket, uint64_t p) const {
    if (p <= base_) return bucket.size();
    const uint64_t first = (p - base_ + step_ - 1) / step_;  // the first sample at or after p
    return size_t(
        std::partition_point(bucket.begin(), bucket.end(), [&](uint32_t s) { return s >= first; }) -
        bucket.begin());
}

}  // namespace mkupdate
