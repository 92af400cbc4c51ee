// Paths of update records name places in the tree being updated, in the system's form: backslash
// separators, optionally a drive letter. This turns them into host paths and refuses those that
// could reach outside the tree: a drive letter or a ".." component is refused, and a leading
// backslash names the top of the tree (the working directory the run started in), never the
// file system's root. "/" is taken as a separator too: both stand between the components of a
// path on the systems that update files are made for.
#pragma once

#include <cstdint>

namespace applier {

// Longest record path, in characters; the record fields hold it and a NUL.
constexpr uint32_t kMaxRecordPath = 127;
// Host paths are never longer than a record path.
constexpr uint32_t kHostPathSize = kMaxRecordPath + 1;

// Writes the host form of systemPath into out (kHostPathSize bytes). Returns 0, writing nothing
// useful, when the path is empty, names only the top of the tree, is longer than 127 characters,
// has a drive letter or a ".." component.
int ToHostPath(const char *systemPath, char *out);

// 1 for '\\' and '/'.
inline int IsSeparator(char c) { return c == '\\' || c == '/'; }

// 1 when the two host paths are the same text without regard to ASCII case: the file system may
// take them for one name.
int SameTreePath(const char *a, const char *b);

// The directory part of a host path (without its last "/"), "" for a name at the top, into out
// (kHostPathSize bytes).
void DirectoryOf(const char *hostPath, char *out);

// Joins prefix and name into out (capacity bytes, NUL included). Returns 0 when the result would
// not fit; out is then left empty.
int JoinPath(const char *prefix, const char *name, char *out, uint32_t capacity);

}  // namespace applier
