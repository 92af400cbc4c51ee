// Running a decompressor for a compressed file (see decompress.h).
#include "kestrel/decompress.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Picks a decompressor from a file name's suffix and runs it with its standard output on a pipe.
// The choice of program and the stripping of the name share one suffix table, so the two agree on
// what counts as compressed. On success the caller owns the pipe's reading end and the child
// process.
extern char** environ;

namespace kestrel {
namespace {

struct Suffix {
    std::string_view suffix;
    const char* program;
};
constexpr Suffix kSuffixes[] = {
    {".gz", "gzip"}, {".xz", "xz"}, {".bz2", "bzip2"}, {".zst", "zstd"}, {".Z", "gzip"},
};

const Suffix* suffixOf(std::string_view path) {
    for (const Suffix& s : kSuffixes) {
        // The size must be greater, not equal: a path that is nothing but ".gz" does not match, so
        // stripping never leaves an empty name.
        if (path.size() > s.suffix.size() && path.ends_with(s.suffix)) return &s;
    }
    return nullptr;
}

}  // namespace

const char* decompressorFor(std::string_view path) {
    const Suffix* s = suffixOf(path);
    return s ? s->program : nullptr;
}

std::string withoutCompressionSuffix(std::string_view path) {
    const Suffix* s = suffixOf(path);
    return std::string(s ? path.substr(0, path.size() - s->suffix.size()) : path);
}

int startDecompressor(const char* decompressor, const std::string& path, pid_t& child,
                      std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Its complaints would land on the viewer's screen; a damaged file shows as far as it reads.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program(decompressor);
    std::string dc("-dc");
    // Ends the options, so that a path starting with a dash is read as a file name.
    std::string dashes("--");
    std::string file(path);
    char* argv[] = {program.data(), dc.data(), dashes.data(), file.data(), nullptr};
    const int spawned = ::posix_spawnp(&child, decompressor, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        // posix_spawnp returns the error number itself, so the message is made from spawned and
        // not from errno.
        error = std::string("cannot run ") + decompressor + ": " + std::strerror(spawned);
        return -1;
    }
    return fds[0];
}

}  // namespace kestrel
