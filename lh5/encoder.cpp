// The encoder's entry points: the streaming encoder (stream_encoder.h) behind the public class,
// whole inputs in memory, framed streams and files.
#include "lh5/encoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lh5/framed_file.h"
#include "lh5/stream_encoder.h"

namespace lh5 {

struct Encoder::Impl {
    Impl(Options o, Sink s) : stream(o, std::move(s)) {}
    StreamEncoder stream;
};

Encoder::Encoder(Options options, Sink sink)
    : impl_(std::make_unique<Impl>(options, std::move(sink))) {}

Encoder::~Encoder() = default;

bool Encoder::Write(const uint8_t *data, size_t size) { return impl_->stream.Write(data, size); }
void Encoder::Finish() { impl_->stream.Finish(); }
uint64_t Encoder::bytesIn() const { return impl_->stream.bytesIn(); }
uint64_t Encoder::bytesOut() const { return impl_->stream.bytesOut(); }

std::vector<uint8_t> Encode(std::span<const uint8_t> input, Options options) {
    std::vector<uint8_t> result;
    Encoder encoder(options, [&](const uint8_t *data, size_t size) {
        result.insert(result.end(), data, data + size);
    });
    encoder.Write(input.data(), input.size());
    encoder.Finish();
    return result;
}

std::optional<std::vector<uint8_t>> EncodeFramed(std::span<const uint8_t> input, Options options,
                                                 std::string *error) {
    if (input.size() > kMaxFramedSize) {
        if (error) *error = TooLargeToFrame("the input");
        return std::nullopt;
    }
    std::vector<uint8_t> result(kFrameSize, 0);
    Encoder encoder(options, [&](const uint8_t *data, size_t size) {
        result.insert(result.end(), data, data + size);
    });
    encoder.Write(input.data(), input.size());
    encoder.Finish();
    if (encoder.bytesOut() > kMaxFramedSize) {
        if (error) *error = TooLargeToFrame("the compressed data");
        return std::nullopt;
    }
    PutFrameSizes(result.data(), encoder.bytesOut(), input.size());
    return result;
}

namespace {

struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

bool PackFile(const std::string &inPath, const std::string &outPath, Options options,
              std::string *error) {
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(inPath.c_str(), "rb"));
    if (!in) {
        if (error) *error = inPath + ": " + std::strerror(errno);
        return false;
    }
    FramedFile out;  // removed unless closed whole
    if (!out.Open(outPath, error)) return false;
    auto failed = [&](const std::string &why) {
        if (error) *error = inPath + ": " + why;
        return false;
    };
    Encoder encoder(options, [&](const uint8_t *data, size_t size) { out.Write(data, size); });
    std::vector<uint8_t> chunk(1 << 20);
    for (;;) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), in.get());
        if (got == 0) break;
        if (!encoder.Write(chunk.data(), got)) return failed(TooLargeToFrame("the file"));
        if (out.Failed(error)) return false;
    }
    if (std::ferror(in.get())) return failed(std::strerror(errno));
    encoder.Finish();
    if (encoder.bytesOut() > kMaxFramedSize) return failed(TooLargeToFrame("its compressed data"));
    return out.Close(encoder.bytesOut(), encoder.bytesIn(), error);
}

}  // namespace lh5
