// Resolving tree paths without leaving the tree: every directory on the way is opened from the
// top (the working directory) one component at a time with O_NOFOLLOW, so a symbolic link, an
// absolute path or a ".." can never lead a call outside, whatever links the tree holds. Each
// component is matched exactly first, then without regard to ASCII case.
#pragma once

namespace applier {

enum ResolveResult : int {
    ResolvedOk = 0,
    ResolvedThroughLink = 1,  // a directory on the way is a symbolic link
    ResolvedNoDirectory = 2,  // a directory on the way does not exist or is no directory
    ResolvedFailed = 3,       // refused (absolute, "..", too long) or the system failed
};

// The directory holding a path's last component, and that component as spelt there (the given
// spelling when nothing of that name exists). Closes its descriptor when it goes.
struct ResolvedPath {
    int directory = -1;  // an O_PATH descriptor
    char name[256] = "";
    ResolvedPath() = default;
    ResolvedPath(const ResolvedPath &) = delete;
    ResolvedPath &operator=(const ResolvedPath &) = delete;
    ~ResolvedPath();
};

// Resolves a tree path that names an entry (not "" and not the top itself).
ResolveResult ResolveTreePath(const char *path, ResolvedPath *out);

// Resolves a tree path that names a directory ("" is the top) and opens it for listing (O_RDONLY).
// Returns the descriptor, or -1 with *result saying why.
int OpenTreeDirectory(const char *path, ResolveResult *result);

// Opens the directory that an O_PATH descriptor names for reading (listing, fsync); -1 on failure.
int OpenForReading(int directory);

}  // namespace applier
