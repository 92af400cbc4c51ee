// Where the decoding reader takes its compressed bytes from when they are not all in memory: an
// update file opened through APPLIER's OS layer, an ordinary file in the tools (file_source.h).
// The reader asks for a chunk at a time and never for bytes past the compressed data.
#pragma once

#include <cstdint>

namespace lh5 {

class ByteSource {
public:
    // Reads the next `size` bytes into `bytes`. 1 when all of them were read; 0 when the source
    // failed or ended first (the reader then counts its stream as damaged).
    virtual int Read(uint8_t *bytes, uint32_t size) = 0;

protected:
    ~ByteSource() = default;
};

}  // namespace lh5
