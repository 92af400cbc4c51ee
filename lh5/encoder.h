// The -lh5- encoder: LZSS over an 8 KiB window (hash chains, lazy matching; with `best`, a
// price-driven optimal parse) and blocks of up to 65535 symbols, each with its own Huffman codes.
// Its output is the compressed data of an LHA -lh5- member, which any conforming decoder reads;
// the framed form adds APPLIER's 8-byte size header (u32 compressed size, u32 uncompressed size,
// little-endian) in front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lh5 {

struct Options {
    bool best = false;  // slower, smaller: optimal parse over longer match chains
    bool deep = false;  // with best: chains followed much further (for inputs of some 100 KiB)
    // With best: blocks weighed in chunks of 512 symbols instead of 1024 (lh5pack's --best on
    // several threads, with deep: 0.04-0.07% smaller on programs and mixed data, 10% slower).
    bool fineBlocks = false;
};

// The framing's sizes are u32: larger streams cannot be framed.
constexpr uint64_t kMaxFramedSize = 0xFFFFFFFFu;
constexpr size_t kFrameSize = 8;

// Streaming encoder: feed input with Write, then call Finish once. Compressed bytes go to the
// sink as they are produced; at no time is more than a few hundred KiB of input held.
class Encoder {
public:
    using Sink = std::function<void(const uint8_t *data, size_t size)>;

    Encoder(Options options, Sink sink);
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // Input beyond 4 GiB - 1 in total is refused (returns false; nothing more is taken).
    bool Write(const uint8_t *data, size_t size);
    void Finish();

    uint64_t bytesIn() const;
    uint64_t bytesOut() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The raw -lh5- data of input (no framing).
std::vector<uint8_t> Encode(std::span<const uint8_t> input, Options options = {});

// The framed stream of input; nullopt (with *error set) when a size does not fit the framing.
std::optional<std::vector<uint8_t>> EncodeFramed(std::span<const uint8_t> input,
                                                 Options options = {},
                                                 std::string *error = nullptr);

// Packs the file at inPath into a framed stream at outPath, streaming (the input is never held
// whole). Returns false with *error naming the file and the reason; a failure after outPath was
// created removes it.
bool PackFile(const std::string &inPath, const std::string &outPath, Options options,
              std::string *error);

}  // namespace lh5
