// Copying access lists and user attributes, through fixed buffers.
#include "applier/platform/posix_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace applier {
namespace {

constexpr char kAccessList[] = "system.posix_acl_access";
// The temporary file's own mark is never copied (a file about to take its final name loses it).
constexpr char kTemporaryMark[] = "user.applier.temporary";

// Attribute names and values as the kernel allows them: a list of names up to 64 KiB, a value up
// to 64 KiB.
char names[65536];
char value[65536];

int Kept(const char *name) {
    return (std::strncmp(name, "user.", 5) == 0 && std::strcmp(name, kTemporaryMark) != 0) ||
           std::strcmp(name, kAccessList) == 0;
}

}  // namespace

int CopyKeptAttributes(int from, int to) {
    ssize_t listed = flistxattr(from, names, sizeof names);
    if (listed < 0) {
        if (errno != ENOTSUP) return 0;
        listed = 0;  // a file system without attributes: there is nothing to keep
    }
    int hadAccessList = 0;
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const char *name = names + at;
        if (!Kept(name)) continue;
        ssize_t n = fgetxattr(from, name, value, sizeof value);
        if (n < 0) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return 0;
        }
        if (fsetxattr(to, name, value, static_cast<size_t>(n), 0) != 0) return 0;
        hadAccessList |= std::strcmp(name, kAccessList) == 0;
    }
    if (!hadAccessList && fremovexattr(to, kAccessList) != 0 && errno != ENODATA &&
        errno != ENOTSUP)
        return 0;
    return 1;
}

}  // namespace applier
