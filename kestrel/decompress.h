// Compressed files (.gz, .xz, .bz2, .zst) are shown as their content, as LESSOPEN setups do:
// the system's own decompressor runs as a child process (gzip, xz, bzip2, zstd) and its output
// is read as a stream. The type is chosen by the name without the suffix (ls.1.gz: a man page).
#ifndef KESTREL_DECOMPRESS_H
#define KESTREL_DECOMPRESS_H

#include <sys/types.h>

#include <string>
#include <string_view>

namespace kestrel {

// The decompressor for a file name's suffix, or nullptr when it names none.
const char* decompressorFor(std::string_view path);
// The name without its compression suffix ("ls.1" for "ls.1.gz"); the name itself otherwise.
std::string withoutCompressionSuffix(std::string_view path);

// Runs "decompressor -dc path" with its output on a pipe: the pipe's reading end, or -1 with
// error set. child is the process, to be waited for after the pipe is closed.
int startDecompressor(const char* decompressor, const std::string& path, pid_t& child,
                      std::string& error);

}  // namespace kestrel

#endif
