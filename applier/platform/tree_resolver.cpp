// The component walk beneath the working directory.
#include "applier/platform/tree_resolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "applier/platform/ascii_case.h"

namespace applier {
namespace {

// Walks a relative path one component at a time, holding a descriptor for the directory reached so
// far and closing it once the next step has been tried. ResolveTreePath walks everything before
// the last component and hands that directory to the ResolvedPath, whereas OpenTreeDirectory walks
// the whole path and trades the result for a readable descriptor. Both rely on StepInto, which
// asks FindSpelling for another spelling when the exact name is missing.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Finds the first entry of directory whose name equals name without regard to case.
int FindSpelling(int directory, const char *name, char *spelt, size_t capacity) {
    // An O_PATH descriptor cannot be listed, so the directory is opened anew; the caller's
    // descriptor stays open and untouched.
    int fd = OpenForReading(directory);
    if (fd < 0) return 0;
    DIR *listing = fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return 0;
    }
    int found = 0;
    while (struct dirent *d = readdir(listing)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        // With a capacity of 256, names up to 255 bytes pass, leaving room for the NUL that strcpy
        // writes.
        if (std::strlen(d->d_name) < capacity && AsciiEqualNoCase(d->d_name, name)) {
            std::strcpy(spelt, d->d_name);
            found = 1;
            break;
        }
    }
    // Also closes fd, which the listing took over at fdopendir.
    closedir(listing);
    return found;
}

// Steps from directory into its subdirectory named component; *next is its O_PATH descriptor.
ResolveResult StepInto(int directory, const char *component, int *next) {
    char spelt[256];
    const char *name = component;
    // For "Data" stored as "data", the first try fails, FindSpelling supplies "data" and the
    // second try opens that.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = openat(directory, name, kWalkFlags);
        if (fd >= 0) {
            *next = fd;
            return ResolvedOk;
        }
        struct stat info;
        // The failed open does not reliably tell a link from a plain file, so the entry itself is
        // examined, without following it.
        if (fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            return S_ISLNK(info.st_mode)   ? ResolvedThroughLink
                   : S_ISDIR(info.st_mode) ? ResolvedFailed
                                           : ResolvedNoDirectory;
        // errno now comes from fstatat; only a missing name justifies looking for another
        // spelling.
        if (errno != ENOENT) return ResolvedFailed;
        if (attempt == 0 && !FindSpelling(directory, component, spelt, sizeof spelt)) break;
        name = spelt;
    }
    return ResolvedNoDirectory;
}

// Walks the first `length` bytes of path (components separated by '/'), from the top.
ResolveResult Walk(const char *path, size_t length, int *directory) {
    int current = open(".", kWalkFlags);
    if (current < 0) return ResolvedFailed;
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && path[end] != '/') ++end;
        size_t n = end - at;
        char component[256];
        if (n >= sizeof component || (n == 2 && path[at] == '.' && path[at + 1] == '.')) {
            ::close(current);
            return ResolvedFailed;
        }
        // Empty and "." components open nothing: "a//./b" steps into a, then b.
        if (n > 0 && !(n == 1 && path[at] == '.')) {
            std::memcpy(component, path + at, n);
            component[n] = '\0';
            int next;
            ResolveResult r = StepInto(current, component, &next);
            ::close(current);
            // The descriptor just left is already closed, so a failed step leaves none open and
            // *directory unset.
            if (r != ResolvedOk) return r;
            current = next;
        }
        at = end + 1;
    }
    *directory = current;
    return ResolvedOk;
}

}  // namespace

ResolvedPath::~ResolvedPath() {
    if (directory >= 0) ::close(directory);
}

int OpenForReading(int directory) {
    return openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ResolveResult ResolveTreePath(const char *path, ResolvedPath *out) {
    if (!path || path[0] == '/' || path[0] == '\0') return ResolvedFailed;
    size_t length = std::strlen(path);
    while (length > 0 && path[length - 1] == '/') --length;
    // For "a/b/c/", length becomes 5 and split 4: Walk gets "a/b/" and the name is "c".
    size_t split = length;
    while (split > 0 && path[split - 1] != '/') --split;
    size_t n = length - split;
    if (n == 0 || n >= sizeof out->name || (n == 1 && path[split] == '.') ||
        (n == 2 && path[split] == '.' && path[split + 1] == '.'))
        return ResolvedFailed;
    int directory;
    ResolveResult r = Walk(path, split, &directory);
    if (r != ResolvedOk) return r;
    // Ownership passes to out, whose destructor closes the descriptor.
    out->directory = directory;
    std::memcpy(out->name, path + split, n);
    out->name[n] = '\0';
    struct stat info;
    // A missing last component is no error: without another spelling the given name stays, so
    // callers can resolve entries yet to be created.
    if (fstatat(directory, out->name, &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        char spelt[256];
        if (FindSpelling(directory, out->name, spelt, sizeof spelt)) std::strcpy(out->name, spelt);
    }
    return ResolvedOk;
}

int OpenTreeDirectory(const char *path, ResolveResult *result) {
    *result = ResolvedFailed;
    // Unlike in ResolveTreePath, "" is accepted: Walk then takes no step and returns the top.
    if (!path || path[0] == '/') return -1;
    int directory;
    *result = Walk(path, std::strlen(path), &directory);
    if (*result != ResolvedOk) return -1;
    int fd = OpenForReading(directory);
    ::close(directory);
    if (fd < 0) *result = ResolvedFailed;
    return fd;
}

}  // namespace applier
