// lh5pack: packs a file into a framed -lh5- stream (u32 compressed size, u32 uncompressed size,
// the compressed data), or with -d unpacks one through the decoding reader APPLIER reads with, so
// that what it unpacks is exactly what APPLIER would read. The build uses it to pack APPLIER's
// message table; mkupdate uses the same encoder. Output goes through a temporary file beside OUT
// (output_file.h): a failed run leaves OUT as it was, and OUT may not be IN.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lh5/decoding_reader.h"
#include "lh5/encoder.h"
#include "lh5/file_source.h"
#include "project_version.h"
#include "tools/lh5pack/background_writer.h"
#include "tools/lh5pack/output_file.h"
#include "tools/lh5pack/piece_pack.h"
#include "tools/options/available_cores.h"
#include "tools/options/exit_status.h"
#include "tools/options/option_table.h"
#include "tools/options/quoted_name.h"

namespace {

constexpr int kExitOk = tool_options::kExitSuccess;
// A file could not be read or written, or a stream is damaged; a usage error.
constexpr int kExitFailed = tool_options::kExitTrouble;
constexpr int kExitUsage = tool_options::kExitTrouble;

// The options, read by the reader every tool shares; the table also makes --help.
constexpr tool_options::OptionSpec kOptions[] = {
    {"best", 0, "", "smaller output, slower (optimal parse; on several threads, a deeper one)"},
    {"threads", 'j', "N",
     "pack on N threads (default: the cores this process may run on); 1 gives the "
     "one-thread stream, which differs from the one of 2 threads or more"},
    {"piece-size", 0, "KIB", "the pieces the threads share out (default 512)"},
    {"decode", 'd', "", "unpack; a damaged or truncated stream is an error"},
    {"verbose", 'v', "", "print the sizes when done"},
    tool_options::kHelpOption,
    tool_options::kVersionOption,
};

std::string UsageText() {
    return "usage: lh5pack [--best] [-j N] [-v] IN OUT   pack IN into the framed -lh5- stream OUT\n"
           "       lh5pack -d [-v] IN OUT                unpack the framed stream IN into OUT\n"
           "\n"
           "The framed stream is an 8-byte header (compressed size, uncompressed size; u32\n"
           "little-endian) and the compressed data of an LHA -lh5- member.\n"
           "\n" +
           tool_options::optionHelp(kOptions) +
           "\n"
           "On 2 threads or more, IN is cut into pieces that are packed at the same time and\n"
           "joined into one stream, the same for any number of threads; by default with the\n"
           "optimal parse. An IN under two pieces gets the one-thread stream.\n"
           "\n"
           "OUT is written through a temporary file beside it and replaced only when done;\n"
           "an OUT that is IN, or that exists and is not a regular file, is refused.\n"
           "\n"
           "Exit status: 0 done, 2 a usage error, a file failed, OUT was refused or the stream\n"
           "is damaged.\n";
}

int Usage(const std::string &problem) {
    std::fprintf(stderr, "lh5pack: %s\n%s", problem.c_str(), UsageText().c_str());
    return kExitUsage;
}

// A file name as messages show it: as it is, or quoted with escapes when it holds control bytes.
std::string Shown(const std::string &path) { return tool_options::harmlessName(path); }

void PrintSizes(const std::string &path, uint64_t uncompressed, uint64_t compressed) {
    const double ratio = uncompressed ? 100.0 * double(compressed) / double(uncompressed) : 0.0;
    std::fprintf(stderr, "%s: %llu bytes, packed %llu bytes (%.1f%%)\n", Shown(path).c_str(),
                 static_cast<unsigned long long>(uncompressed),
                 static_cast<unsigned long long>(compressed), ratio);
}

int Failed(std::string error, const std::string &in, const std::string &out) {
    // The errors of the encoder and of OutputFile begin with the file's name.
    for (const std::string *path : {&out, &in}) {
        if (!path->empty() && error.rfind(*path, 0) == 0) {
            error = Shown(*path) + error.substr(path->size());
            break;
        }
    }
    std::fprintf(stderr, "lh5pack: %s\n", tool_options::visibleControls(error).c_str());
    return kExitFailed;
}

// How pieces are encoded: the cores pay for the optimal parse in the default (2.5% smaller than
// the one-thread default's lazy parse) and for the deep search with finer blocks in --best
// (bench/lh5/README.md).
lh5::Options PieceMode(bool best) {
    return lh5::Options{.best = true, .deep = best, .fineBlocks = best};
}

// 512 KiB: 20 MB is 40 pieces, which 15 threads share out more evenly than 20 of 1 MiB (20% faster;
// the sizes within 0.05%). An option so that tests can cut small inputs into many pieces.
constexpr long kDefaultPieceKiB = 512;
constexpr long kMaxPieceKiB = 1L << 16;
constexpr long kMaxThreads = 1024;

bool PackWith(const std::string &in, const std::string &temporary,
              const lh5pack::PieceOptions &options, std::string *error) {
    if (options.threads <= 1) return lh5::PackFile(in, temporary, options.oneThread, error);
    return lh5pack::PackInPieces(in, temporary, options, error);
}

int Pack(const std::string &in, const std::string &out, const lh5pack::PieceOptions &options,
         bool verbose) {
    std::string error;
    lh5pack::OutputFile output;
    if (!output.Prepare(in, out, &error)) return Failed(error, in, out);
    if (!PackWith(in, output.TemporaryPath(), options, &error)) {
        // PackFile names the temporary file when writing fails; the user knows OUT.
        if (error.rfind(output.TemporaryPath(), 0) == 0)
            error = out + error.substr(output.TemporaryPath().size());
        return Failed(error, in, out);
    }
    if (!output.Commit(&error)) return Failed(error, in, out);
    if (verbose) {
        std::FILE *f = std::fopen(out.c_str(), "rb");
        uint8_t frame[8] = {};
        if (f && std::fread(frame, 1, 8, f) == 8) {
            auto le32 = [](const uint8_t *p) {
                return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 |
                       uint64_t(p[3]) << 24;
            };
            PrintSizes(in, le32(frame + 4), le32(frame) + 8);
        }
        if (f) std::fclose(f);
    }
    return kExitOk;
}

int Unpack(const std::string &in, const std::string &out, bool verbose) {
    using lh5::DecodingReader;
    std::string error;
    lh5::FileSource file;
    if (!file.Open(in, &error)) return Failed(in + ": " + error, in, out);
    if (!DecodingReader::ResetFromSource(file)) {
        std::fprintf(stderr, "lh5pack: %s: not a framed stream (shorter than its 8-byte header)\n",
                     Shown(in).c_str());
        return kExitFailed;
    }
    lh5pack::OutputFile output;
    if (!output.Prepare(in, out, &error)) return Failed(error, in, out);
    lh5pack::BackgroundWriter writer;
    if (!writer.Open(output.TemporaryPath(), &error)) return Failed(out + ": " + error, in, out);
    // Straight from the window, a window at a time: damage shows at a window's refill, so the
    // count below is exact.
    uint32_t left = DecodingReader::UncompressedSize();
    bool writeFailed = false;
    while (left > 0 && !DecodingReader::Damaged()) {
        const uint8_t *bytes = nullptr;
        const uint32_t n = DecodingReader::ReadSpan(left, &bytes);
        if (DecodingReader::Damaged()) break;
        if (!writer.Append(bytes, n)) {
            writeFailed = true;
            break;
        }
        left -= n;
    }
    if (!writer.Finish(&error)) writeFailed = true;
    if (writeFailed) return Failed(out + ": " + error, in, out);
    if (DecodingReader::Damaged()) {
        std::fprintf(stderr,
                     "lh5pack: %s: damaged stream (truncated, or codes that do not decode); "
                     "%u of %u bytes decoded\n",
                     Shown(in).c_str(), DecodingReader::UncompressedSize() - left,
                     DecodingReader::UncompressedSize());
        return kExitFailed;
    }
    if (!output.Commit(&error)) return Failed(error, in, out);
    if (verbose) {
        std::FILE *f = std::fopen(in.c_str(), "rb");
        long size = 0;
        if (f && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
        if (f) std::fclose(f);
        PrintSizes(out, DecodingReader::UncompressedSize(), uint64_t(size));
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char **argv) {
    std::string error;
    auto line = tool_options::readCommandLine(
        kOptions, std::vector<std::string>(argv + 1, argv + argc), error);
    if (!line) return Usage(error);
    bool decode = false, best = false, verbose = false;
    std::optional<std::string> packOption;  // --threads or --piece-size as typed
    lh5pack::PieceOptions pack;
    pack.threads = unsigned(tool_options::availableCores());
    pack.pieceSize = size_t(kDefaultPieceKiB) << 10;
    for (const tool_options::GivenOption &option : line->options) {
        if (option.is("help")) {
            std::fputs(UsageText().c_str(), stdout);
            return kExitOk;
        } else if (option.is("version")) {
            std::puts("lh5pack " PROJECT_VERSION_TEXT);
            return kExitOk;
        }
        decode = decode || option.is("decode");
        best = best || option.is("best");
        verbose = verbose || option.is("verbose");
        if (option.is("threads") || option.is("piece-size")) packOption = option.typed;
        if (option.is("threads")) {
            const auto n = tool_options::parseInteger(option.value, 1, kMaxThreads);
            if (!n) return Usage(option.typed + " takes a number of threads from 1 to 1024");
            pack.threads = unsigned(*n);
        } else if (option.is("piece-size")) {
            const auto kib = tool_options::parseInteger(option.value, 16, kMaxPieceKiB);
            if (!kib) return Usage(option.typed + " takes a size in KiB from 16 to 65536");
            pack.pieceSize = size_t(*kib) << 10;
        }
    }
    const std::vector<std::string> &files = line->operands;
    if (files.size() != 2) return Usage("expected two files, IN and OUT");
    if (decode && best) return Usage("--best applies to packing only");
    if (decode && packOption) return Usage(*packOption + " applies to packing only");
    pack.oneThread = lh5::Options{.best = best};
    pack.pieces = PieceMode(best);
    return decode ? Unpack(files[0], files[1], verbose) : Pack(files[0], files[1], pack, verbose);
}
