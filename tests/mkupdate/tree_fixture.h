// Trees on disk for the tool tests: random and real ones, their comparison, and running the
// built programs in a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace mkupdate_test {

namespace fs = std::filesystem;

// What a tree holds: every file's bytes and (rounded down to two seconds) modification time,
// and every directory.
struct TreeImage {
    std::map<std::string, std::string> files;
    std::map<std::string, int64_t> times;
    std::vector<std::string> directories;
};

TreeImage imageOf(const fs::path &root);

void writeFile(const fs::path &path, const std::string &bytes, int64_t mtime = 0);
std::string readFile(const fs::path &path);

// A random tree: nested directories (some deep), text and binary files, some empty.
void makeRandomTree(const fs::path &root, std::mt19937_64 &rng);

// A changed copy of a tree: files removed, added, edited in place, grown, shrunk, a directory
// renamed, times moved.
void mutateTree(const fs::path &root, std::mt19937_64 &rng);

void copyTree(const fs::path &from, const fs::path &to);

struct RunResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Runs a program with arguments in `dir`, detached from any terminal, with `input` on its
// standard input.
RunResult run(const fs::path &dir, const std::vector<std::string> &argv, const std::string &input = "");

fs::path binary(const std::string &name);

// A fresh folder under the build tree, removed afterwards.
class Scratch {
public:
    explicit Scratch(const std::string &label);
    ~Scratch();
    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

private:
    fs::path path_;
};

}  // namespace mkupdate_test
