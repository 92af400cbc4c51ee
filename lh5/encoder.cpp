// The encoder's entry points: the streaming encoder (stream_encoder.h) behind the public class,
// whole inputs in memory, framed streams and files.
#include "lh5/encoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

namespace {

void PutLe32(uint8_t *p, uint64_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

std::string TooLarge(const char *what) {
    return std::string(what) + " is larger than the 4 GiB - 1 bytes the stream header can hold";
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeFramed(std::span<const uint8_t> input, Options options,
                                                 std::string *error) {
    if (input.size() > kMaxFramedSize) {
        if (error) *error = TooLarge("the input");
        return std::nullopt;
    }
    std::vector<uint8_t> result(kFrameSize, 0);
    Encoder encoder(options, [&](const uint8_t *data, size_t size) {
        result.insert(result.end(), data, data + size);
    });
    encoder.Write(input.data(), input.size());
    encoder.Finish();
    if (encoder.bytesOut() > kMaxFramedSize) {
        if (error) *error = TooLarge("the compressed data");
        return std::nullopt;
    }
    PutLe32(result.data(), encoder.bytesOut());
    PutLe32(result.data() + 4, input.size());
    return result;
}

namespace {

struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Reason() { return std::strerror(errno); }

}  // namespace

bool PackFile(const std::string &inPath, const std::string &outPath, Options options,
              std::string *error) {
    File in(std::fopen(inPath.c_str(), "rb"));
    if (!in) {
        if (error) *error = inPath + ": " + Reason();
        return false;
    }
    File out(std::fopen(outPath.c_str(), "wb"));
    if (!out) {
        if (error) *error = outPath + ": " + Reason();
        return false;
    }
    // From here on a failure removes the half-written output.
    auto fail = [&](const std::string &path, const std::string &why) {
        if (error) *error = path + ": " + why;
        out.reset();
        std::remove(outPath.c_str());
        return false;
    };

    bool writeFailed = false;
    const uint8_t header[kFrameSize] = {};
    if (std::fwrite(header, 1, kFrameSize, out.get()) != kFrameSize) writeFailed = true;
    Encoder encoder(options, [&](const uint8_t *data, size_t size) {
        if (!writeFailed && std::fwrite(data, 1, size, out.get()) != size) writeFailed = true;
    });
    std::vector<uint8_t> chunk(1 << 20);
    for (;;) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), in.get());
        if (got == 0) break;
        if (!encoder.Write(chunk.data(), got)) return fail(inPath, TooLarge("the file"));
        if (writeFailed) return fail(outPath, Reason());
    }
    if (std::ferror(in.get())) return fail(inPath, Reason());
    encoder.Finish();
    if (encoder.bytesOut() > kMaxFramedSize) return fail(inPath, TooLarge("its compressed data"));

    uint8_t sizes[kFrameSize];
    PutLe32(sizes, encoder.bytesOut());
    PutLe32(sizes + 4, encoder.bytesIn());
    if (writeFailed || std::fseek(out.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(sizes, 1, kFrameSize, out.get()) != kFrameSize) {
        return fail(outPath, Reason());
    }
    if (std::fclose(out.release()) != 0) {
        if (error) *error = outPath + ": " + Reason();
        std::remove(outPath.c_str());
        return false;
    }
    return true;
}

}  // namespace lh5
