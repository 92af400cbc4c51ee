// lh5_decode_bench [-n RUNS] FILE...: decodes each framed -lh5- FILE RUNS times (default 5)
// through the decoding reader APPLIER reads with, taking the bytes where the window holds them,
// and prints the best and the median speed in MB/s of decoded data. No output file is written,
// so the figure is the decoder's alone (the page cache serves the compressed file).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lh5/decoding_reader.h"
#include "lh5/file_source.h"

namespace {

using lh5::DecodingReader;

// Decodes the file once; returns the seconds taken, or a negative value on a failure.
double DecodeOnce(const char *path, uint32_t *size, uint32_t *sum) {
    lh5::FileSource file;
    std::string error;
    if (!file.Open(path, &error)) return -1;
    const auto start = std::chrono::steady_clock::now();
    if (!DecodingReader::ResetFromSource(file)) return -1;
    uint32_t left = DecodingReader::UncompressedSize();
    uint32_t s = 0;
    while (left > 0) {
        const uint8_t *bytes = nullptr;
        const uint32_t n = DecodingReader::ReadSpan(left, &bytes);
        s += bytes[n - 1];  // touches the output, so the decode cannot be left out
        left -= n;
    }
    const auto end = std::chrono::steady_clock::now();
    if (DecodingReader::Damaged()) return -1;
    *size = DecodingReader::UncompressedSize();
    *sum = s;
    return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main(int argc, char **argv) {
    int runs = 5;
    std::vector<const char *> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-n" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "-h" || a == "--help") {
            std::puts("usage: lh5_decode_bench [-n RUNS] FILE...");
            return 0;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fputs("usage: lh5_decode_bench [-n RUNS] FILE...\n", stderr);
        return 2;
    }
    for (const char *path : files) {
        std::vector<double> seconds;
        uint32_t size = 0, sum = 0;
        for (int r = 0; r < runs; ++r) {
            const double t = DecodeOnce(path, &size, &sum);
            if (t < 0) {
                std::fprintf(stderr, "lh5_decode_bench: %s: cannot be read or is damaged\n", path);
                return 1;
            }
            seconds.push_back(t);
        }
        std::sort(seconds.begin(), seconds.end());
        const double mb = size / 1048576.0;
        std::printf("%-40s %10u bytes  best %7.1f MB/s  median %7.1f MB/s  (check %u)\n", path,
                    size, mb / seconds.front(), mb / seconds[seconds.size() / 2], sum & 0xFF);
    }
    return 0;
}
