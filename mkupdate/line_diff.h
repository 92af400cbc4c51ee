// Runs of whole lines that the old and the new file share, found the way a line diff finds
// them: common first and last lines, then lines that occur once in each side as anchors (the
// longest chain of them that rises in both files), then the same again between each pair of
// anchors. Edits of text leave long runs of equal lines between them, and anchors on unique
// lines cannot be drawn to a look-alike line elsewhere, which byte anchors can.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mkupdate/patch_builder.h"

namespace mkupdate {

// Files larger than this are left to the byte anchors alone (the line tables would cost more
// memory than the file).
constexpr uint64_t kLineDiffLimit = uint64_t(32) << 20;

// A NUL byte in the first 8 KiB: not text, and its "lines" are no units of editing.
bool looksBinary(std::span<const uint8_t> data);

// The runs, rising in both files and not overlapping; each covers whole lines, verified equal.
// None for binary files (a NUL byte in the first 8 KiB of either).
std::vector<Match> lineRuns(std::span<const uint8_t> oldData, std::span<const uint8_t> newData);

// The same over words (a run of letters, digits and "_", with the punctuation and blanks after
// it) instead of lines: for text whose lines are too long to be units of editing, or between
// the runs of lines. Runs cover whole words; the caller tells text from binary files.
std::vector<Match> wordRuns(std::span<const uint8_t> oldData, std::span<const uint8_t> newData);

}  // namespace mkupdate
