// Any bytes as a framed -lh5- stream, read through the decoding reader from memory and from a
// file. Reads are bounded (the framing may promise up to 4 GiB). The reader must never touch
// memory outside its tables, never loop without output, and read the same bytes both ways.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lh5/decoding_reader.h"
#include "lh5/file_source.h"
#include "fuzz/decoder/scratch_file.h"

namespace {

constexpr uint32_t kMaxRead = 1 << 16;
uint8_t fromMemory[kMaxRead];
uint8_t fromFile[kMaxRead];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using lh5::DecodingReader;
    static const std::string path = ScratchFile("fuzz_decoder");
    if (size > 1 << 20) return 0;

    const int memoryOk = DecodingReader::ResetFromMemory(data, uint32_t(size));
    uint32_t n = DecodingReader::UncompressedSize();
    if (n > kMaxRead) n = kMaxRead;
    // Mix the read forms: bytes one at a time, a skip, then a block.
    const uint32_t first = n / 3;
    for (uint32_t i = 0; i < first; ++i) fromMemory[i] = DecodingReader::NextByte();
    DecodingReader::SkipTo(first + 7);
    const uint32_t rest = n > first + 7 ? n - first - 7 : 0;
    DecodingReader::ReadBytes(rest, fromMemory + first);
    const int memoryDamaged = DecodingReader::Damaged();
    if (DecodingReader::Consumed() < n) std::abort();

    // The same bytes from a file, whose compressed part is read on demand in chunks.
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    lh5::FileSource file;
    std::string error;
    if (!file.Open(path, &error)) std::abort();
    const int fileOk = DecodingReader::ResetFromSource(file);
    for (uint32_t i = 0; i < first; ++i) fromFile[i] = DecodingReader::NextByte();
    DecodingReader::SkipTo(first + 7);
    DecodingReader::ReadBytes(rest, fromFile + first);
    const int fileDamaged = DecodingReader::Damaged();

    // From memory only 8 KiB of compressed data fit; when both took the stream, both agree.
    if (memoryOk && fileOk) {
        if (memoryDamaged != fileDamaged) std::abort();
        if (std::memcmp(fromMemory, fromFile, first + rest) != 0) std::abort();
    }
    return 0;
}
