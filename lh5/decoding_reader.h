// The -lh5- decoder, as the one byte reader of APPLIER and of the tools: it decompresses a framed
// -lh5- stream (APPLIER's message table in memory, an update file, a file lh5pack unpacks) and
// hands the bytes out one at a time, counting them. The count is the offset the update file
// format uses to find its record boundaries.
//
// Framing: u32 compressed size, u32 uncompressed size (little-endian), then that many bytes of
// -lh5- data. All state is static (APPLIER has no heap); there is exactly one reader. Compressed
// bytes come from memory or from a ByteSource (byte_source.h) that the caller keeps open. Every
// reset starts with a dictionary of blanks, as LHA decoders do.
//
// Damage: a stream that cannot be decoded (framing that does not fit, a file that ends early or
// fails to read, code lengths that do not form a prefix code, a block that claims no symbols, a
// read past the uncompressed size) marks the reader damaged. From then on it reads no input and
// hands out zero bytes; Damaged() says so until the next reset. Decoding never writes outside its
// tables and never loops without producing output, whatever the input.
#pragma once

#include <cstdint>

#include "lh5/byte_source.h"
#include "lh5/format.h"

namespace lh5 {

class DecodingReader {
public:
    static constexpr uint32_t kWindowSize =
        format::kWindowSize;                      // the LZSS dictionary and the output buffer
    static constexpr uint32_t kInputSize = 8192;  // compressed bytes read from a file at once
    static constexpr uint32_t kFrameSize = 8;     // the two u32 sizes in front of the data

    // Starts over on a framed stream held in memory: `size` bytes at `bytes`, framing included.
    // The compressed data is copied into the input buffer, so the caller may release the bytes
    // once this returns. Returns 1 when the framing fits (8 header bytes, and the compressed data
    // present in full and at most kInputSize bytes); otherwise 0 and the reader is damaged.
    static int ResetFromMemory(const uint8_t *bytes, uint32_t size);

    // Starts over on a byte source: reads the 8 framing bytes from it; the compressed data after
    // them is read on demand in chunks of kInputSize. Bytes after the compressed data are never
    // read. The source must stay valid until the next reset. Returns 1 when the framing was read;
    // otherwise 0 and the reader is damaged.
    static int ResetFromSource(ByteSource &source);

    // The next decompressed byte; adds one to the consumed count. Past the uncompressed size, or
    // once the stream is damaged, the byte is 0 (and a read past the end marks the damage).
    static inline uint8_t NextByte() {
        if (windowPos_ < windowEnd_) {
            ++consumed_;
            return buffer_[kWindowSize + windowPos_++];
        }
        return NextByteAfterRefill();
    }

    // n calls of NextByte() into consecutive bytes of destination.
    static void ReadBytes(uint32_t n, void *destination);

    // The bytes NextByte() would hand out next, without copying them: sets *bytes to the next
    // decoded byte in the window and returns how many follow it there (at most n, and at least
    // one when n > 0), refilling the window when it is used up. The count is added to the
    // consumed count; the bytes stay valid until the next read.
    static uint32_t ReadSpan(uint32_t n, const uint8_t **bytes);

    // Decompressed bytes handed out since the last reset.
    static uint32_t Consumed() { return consumed_; }

    // The uncompressed size from the current stream's framing (0 before any reset).
    static uint32_t UncompressedSize();

    // Drops bytes until the consumed count equals offset. Does nothing when the whole stream has
    // been consumed already or when offset is not ahead of the consumed count. Skipping past the
    // uncompressed size marks the damage and leaves the count at offset.
    static void SkipTo(uint32_t offset);

    // 1 when the current stream was found damaged (see above), else 0.
    static int Damaged();

private:
    static void ResetState();
    static void RefillWindow();
    static uint8_t NextByteAfterRefill();

    // A match reaches back at most kWindowSize bytes and is at most kMaxMatch long; its copy
    // moves 16 bytes a step and may write up to 15 bytes past its end.
    static constexpr uint32_t kSlack = format::kMaxMatch + 16;

    // The dictionary (the last kWindowSize bytes decoded before this window), then the window,
    // the output buffer, then slack: a refill may end inside a match or a pair of literals, whose
    // bytes past the window start the next window; and copies need not stop at a match's end.
    static uint8_t buffer_[2 * kWindowSize + kSlack];
    static uint32_t windowPos_;  // next byte to hand out
    static uint32_t windowEnd_;  // bytes decoded into the window by the last refill
    static uint32_t consumed_;
};

}  // namespace lh5
