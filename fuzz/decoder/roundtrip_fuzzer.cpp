// The encoder on arbitrary bytes: whatever it writes, the decoding reader must read back as the
// input, with no damage reported. The first byte picks the mode; the rest is the input, also
// repeated to reach past a window and the match finder's buffer slides.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lh5/decoding_reader.h"
#include "lh5/file_source.h"
#include "fuzz/decoder/scratch_file.h"
#include "lh5/encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using lh5::DecodingReader;
    static const std::string path = ScratchFile("fuzz_roundtrip");
    if (size < 1 || size > 1 << 16) return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> input(data + 1, data + size);
    // Repeats (mode bits 1-3) bring long matches and window refills into small inputs.
    const int repeats = (mode >> 1) & 7;
    for (int r = 0; r < repeats * 8 && !input.empty() && input.size() < 100000; ++r)
        input.insert(input.end(), data + 1, data + size);

    auto framed = lh5::EncodeFramed(input, lh5::Options{(mode & 1) != 0});
    if (!framed) std::abort();
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(framed->data(), 1, framed->size(), f) != framed->size()) std::abort();
    std::fclose(f);
    lh5::FileSource file;
    std::string error;
    if (!file.Open(path, &error) || !DecodingReader::ResetFromSource(file)) std::abort();
    if (DecodingReader::UncompressedSize() != input.size()) std::abort();
    std::vector<uint8_t> out(input.size());
    DecodingReader::ReadBytes(uint32_t(out.size()), out.data());
    if (DecodingReader::Damaged() || out != input) std::abort();
    return 0;
}
