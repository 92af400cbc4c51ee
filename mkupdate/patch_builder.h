// Patches for update files: one forward walk over the old file (Skip, Copy, Insert, Replace)
// that turns it into the new file. The walk can never move backwards in the old file, so the
// builder looks for the best chain of matching runs that rises in both files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mkupdate {

// A run of bytes that the old and the new file share.
struct Match {
    uint64_t newStart;
    uint64_t oldStart;
    uint64_t length;
};

// The matching runs chosen for a patch: ordered, not overlapping, rising in both files.
std::vector<Match> findMatchChain(std::span<const uint8_t> oldData,
                                  std::span<const uint8_t> newData);

// The patch command stream (ending with its end marker) that the chain describes.
std::vector<uint8_t> encodePatch(std::span<const uint8_t> oldData, std::span<const uint8_t> newData,
                                 const std::vector<Match> &chain);

// findMatchChain and encodePatch in one.
std::vector<uint8_t> buildPatch(std::span<const uint8_t> oldData, std::span<const uint8_t> newData);

// Turns a patch back into the new file, or returns false when the patch is malformed or reads
// past the old file. Used to check every patch before it is written.
bool applyPatch(std::span<const uint8_t> oldData, std::span<const uint8_t> patch,
                std::vector<uint8_t> &out);

}  // namespace mkupdate
