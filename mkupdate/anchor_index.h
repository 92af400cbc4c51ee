// Old-file anchors for the patch builder: a rolling hash over a fixed window, sampled every
// `step` bytes, kept so that the samples of one hash bucket lie in falling old order. A forward
// walk wants the occurrence nearest to where it stands, not any occurrence: in a file whose
// content repeats (a disk image, an archive of look-alike members) every block has many, and
// the latest or the first of them would lead the walk into the wrong copy.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mkupdate {

// The rolling hash the index and its look-ups share.
class RollingHash {
public:
    static constexpr uint64_t kBase = 0x100000001b3ULL;
    explicit RollingHash(unsigned width);
    unsigned width() const { return width_; }
    uint64_t of(const uint8_t *p) const;  // the hash of p[0..width)
    // The hash of the window one byte on: `out` leaves it, `in` enters it.
    uint64_t roll(uint64_t h, uint8_t out, uint8_t in) const {
        return (h - out * top_) * kBase + in;
    }

private:
    unsigned width_;
    uint64_t top_;  // kBase to the power width - 1
};

class AnchorIndex {
public:
    // Anchors of old[begin, end): windows of `width` bytes starting every `step` bytes.
    AnchorIndex(const uint8_t *old, uint64_t begin, uint64_t end, unsigned width, uint64_t step);

    bool empty() const { return positions_.empty(); }
    unsigned width() const { return hash_.width(); }
    const RollingHash &hash() const { return hash_; }

    // The samples whose window may have hash h (a bucket: other hashes share it), latest first.
    std::span<const uint32_t> samples(uint64_t h) const {
        const size_t b = bucket(h);
        return {positions_.data() + start_[b], positions_.data() + start_[b + 1]};
    }
    uint64_t position(uint32_t sample) const { return base_ + uint64_t(sample) * step_; }
    // How many samples of a bucket lie at or after old position p (they come first).
    size_t countFrom(std::span<const uint32_t> bucket, uint64_t p) const;

private:
    size_t bucket(uint64_t h) const {
        return static_cast<size_t>((h * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    RollingHash hash_;
    uint64_t step_;
    uint64_t base_;
    unsigned shift_ = 60;
    std::vector<uint32_t> start_;      // per bucket, its first entry in positions_
    std::vector<uint32_t> positions_;  // sample numbers, grouped by bucket, falling in each
};

}  // namespace mkupdate
