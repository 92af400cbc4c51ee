// Record paths to host paths, refusing the ones that leave the tree.
#include "applier/tree_path.h"

#include <cstring>

#include "applier/platform/ascii_case.h"

namespace applier {

int ToHostPath(const char *systemPath, char *out) {
    out[0] = '\0';
    size_t length = strnlen(systemPath, kMaxRecordPath + 1);
    if (length == 0 || length > kMaxRecordPath) return 0;
    char first = systemPath[0];
    if (length >= 2 && systemPath[1] == ':' &&
        ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
        return 0;
    const char *p = systemPath;
    while (IsSeparator(*p)) ++p;
    if (*p == '\0') return 0;
    // "." and empty components are dropped, so that one file has one spelling and the names an
    // update compares (old, backup, new) cannot name the same file in different words.
    uint32_t at = 0;
    while (*p) {
        const char *end = p;
        while (*end && !IsSeparator(*end)) ++end;
        size_t n = static_cast<size_t>(end - p);
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            out[0] = '\0';
            return 0;
        }
        if (n > 0 && !(n == 1 && p[0] == '.')) {
            if (at) out[at++] = '/';
            std::memcpy(out + at, p, n);
            at += static_cast<uint32_t>(n);
        }
        p = *end ? end + 1 : end;
    }
    out[at] = '\0';
    return at > 0;
}

int SameTreePath(const char *a, const char *b) { return AsciiEqualNoCase(a, b); }

void DirectoryOf(const char *hostPath, char *out) {
    const char *slash = std::strrchr(hostPath, '/');
    size_t n = slash ? static_cast<size_t>(slash - hostPath) : 0;
    if (n >= kHostPathSize) n = 0;
    std::memcpy(out, hostPath, n);
    out[n] = '\0';
}

int JoinPath(const char *prefix, const char *name, char *out, uint32_t capacity) {
    size_t a = std::strlen(prefix), b = std::strlen(name);
    if (a + b + 1 > capacity) {
        if (capacity) out[0] = '\0';
        return 0;
    }
    std::memmove(out + a, name, b + 1);
    if (out != prefix) std::memcpy(out, prefix, a);
    return 1;
}

}  // namespace applier
