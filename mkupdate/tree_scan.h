// Reading a directory tree into the entries an update file can name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mkupdate {

struct TreeEntry {
    enum Kind { File, Directory };
    Kind kind = File;
    std::string updateName;  // backslash-separated, code page 437: the name inside update files
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since the epoch
};

// An entry that no update file can carry, with the reason.
struct UnfitEntry {
    std::string path;
    std::string reason;
};

struct Tree {
    std::filesystem::path root;
    std::map<std::string, TreeEntry> entries;  // by relative path with '/' separators
    std::vector<UnfitEntry> unfit;
};

// Longest name an update record holds (its fields are 128 bytes with the NUL).
constexpr size_t kMaxUpdateName = 127;

// Reads every entry below root. Returns false with error set when root cannot be read at all;
// entries that cannot be carried (links, special files, unrepresentable or too long names, files
// of 4 GiB or more) go to `unfit`, and so does a directory that cannot be listed.
bool scanTree(const std::filesystem::path &root, Tree &tree, std::string &error);

}  // namespace mkupdate
