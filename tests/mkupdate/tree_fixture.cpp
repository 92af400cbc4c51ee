// Tree fixtures for the tool tests.
#include "tree_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mkupdate_test {

// Builds, alters, copies and snapshots directory trees for tests, and runs programs while
// capturing their output. File writes go through writeFile, which also sets times, so
// makeRandomTree and mutateTree depend on it and on the caller's generator, whose state advances
// with each draw. imageOf turns a tree into comparable data: paths are relative to the root,
// directories are sorted because iteration order is unspecified, and times drop to an even second,
// so 1500000001 and 1500000000 compare equal.
TreeImage imageOf(const fs::path &root) {
    TreeImage image;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            image.directories.push_back(rel);
        } else {
            image.files[rel] = readFile(it->path());
            struct stat st;
            stat(it->path().c_str(), &st);
            image.times[rel] = st.st_mtime / 2 * 2;
        }
    }
    std::sort(image.directories.begin(), image.directories.end());
    return image;
}

// Creates missing parent folders and replaces existing content. An mtime of 0 leaves the time the
// write itself gave.
void writeFile(const fs::path &path, const std::string &bytes, int64_t mtime) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A
    // stream still open here could write later and overwrite the time set below.
    std::ofstream(path, std::ios::binary) << bytes;
    if (mtime) {
        struct timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

// An empty file and one that can't be opened both come back as an empty string.
std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

std::string randomText(std::mt19937_64 &rng, size_t lines) {
    static const char *words[] = {"int", "return", "value", "if", "else", "while", "(x)", "{", "}", "count", "+=", ";", "name"};
    std::string s;
    for (size_t i = 0; i < lines; ++i) {
        size_t n = rng() % 10;
        // The 13 must match the number of entries in words.
        for (size_t w = 0; w < n; ++w) s += std::string(words[rng() % 13]) + " ";
        // The closing number means even a line that drew zero words is not blank.
        s += std::to_string(rng() % 1000) + "\n";
    }
    return s;
}

// One draw in five is empty, one is up to 19999 arbitrary bytes, NULs included, and the rest is
// text of up to 399 lines.
std::string randomContent(std::mt19937_64 &rng) {
    switch (rng() % 5) {
    case 0: return "";
    case 1: {
        std::string b(rng() % 20000, '\0');
        for (char &c : b) c = static_cast<char>(rng());
        return b;
    }
    default: return randomText(rng, rng() % 400);
    }
}

// Never 0, so writeFile always applies it.
int64_t randomTime(std::mt19937_64 &rng) { return 1500000000 + static_cast<int64_t>(rng() % 200000000); }

// Returns a finished, sorted list, so callers can delete or rewrite files without disturbing a
// live iterator, and random draws meet the files in a fixed order.
std::vector<fs::path> filesBelow(const fs::path &root) {
    std::vector<fs::path> files;
    for (auto &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

void makeRandomTree(const fs::path &root, std::mt19937_64 &rng) {
    std::vector<fs::path> dirs{root, root / "src", root / "src/lib", root / "docs", root / "empty dir",
                               root / "a/deeply/nested/folder/with/a/rather/long/name/to/test/paths"};
    for (const auto &d : dirs) fs::create_directories(d);
    for (int i = 0; i < 40; ++i) {
        const fs::path &d = dirs[rng() % dirs.size()];
        // The index keeps names unique across folders: file0.txt, file1.c, file2.c, file3.txt.
        writeFile(d / ("file" + std::to_string(i) + (i % 3 ? ".c" : ".txt")), randomContent(rng), randomTime(rng));
    }
}

// Three of the eight draws leave a file alone.
void mutateTree(const fs::path &root, std::mt19937_64 &rng) {
    std::vector<fs::path> files = filesBelow(root);
    for (const fs::path &f : files) {
        std::string bytes = readFile(f);
        switch (rng() % 8) {
        case 0: fs::remove(f); break;
        case 1:  // edited in place
            // Flipping the lowest bit keeps the length. Drawing the same position twice restores
            // that byte.
            for (int k = 0; k < 3 && !bytes.empty(); ++k) bytes[rng() % bytes.size()] ^= 1;
            writeFile(f, bytes, randomTime(rng));
            break;
        case 2:  // grown
            bytes.insert(bytes.size() / 2, randomText(rng, 20));
            writeFile(f, bytes, randomTime(rng));
            break;
        case 3:  // shrunk
            // Removes the middle third: 10 bytes lose 3 from offset 3 and keep 7. Below 3 bytes
            // only the time changes.
            bytes.erase(bytes.size() / 3, bytes.size() / 3);
            writeFile(f, bytes, randomTime(rng));
            break;
        case 4:  // replaced by unrelated content
            writeFile(f, randomContent(rng), randomTime(rng));
            break;
        default: break;  // unchanged
        }
    }
    for (int i = 0; i < 6; ++i) writeFile(root / "src" / ("added" + std::to_string(i) + ".h"), randomContent(rng), randomTime(rng));
    writeFile(root / "new dir/inner/added.txt", randomText(rng, 30), randomTime(rng));
    writeFile(root / "new dir/empty.txt", "", randomTime(rng));
    // Renaming has to follow the loop, since the collected paths still name docs.
    if (fs::exists(root / "docs")) fs::rename(root / "docs", root / "documentation");
    fs::remove_all(root / "empty dir");
}

void copyTree(const fs::path &from, const fs::path &to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // fs::copy does not keep times; the old tree's times matter for nothing but keep them anyway.
    for (auto &e : fs::recursive_directory_iterator(from)) {
        // Directories are skipped, so their times are not carried over.
        if (!e.is_regular_file()) continue;
        struct stat st;
        stat(e.path().c_str(), &st);
        fs::path target = to / fs::relative(e.path(), from);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        utimensat(AT_FDCWD, target.c_str(), times, 0);
    }
}

// Status is the exit code, or -1 if the pipes could not be made or the program did not exit
// normally.
RunResult run(const fs::path &dir, const std::vector<std::string> &argv, const std::string &input) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: a password is read from standard input
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        // Holding its own copy of the write end would keep the child from ever seeing end of
        // input.
        close(in[1]);
        close(out[0]);
        // Comes before execv, so a relative program path is resolved against dir.
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        // execv requires a null pointer after the last argument.
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(127);
    }
    close(in[0]);
    // The read loop ends only once every write end is closed, including this one.
    close(out[1]);
    (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    RunResult r;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Waiting comes after draining the output, as a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

fs::path binary(const std::string &name) { return fs::path(PROJECT_BINARY_DIR) / "bin" / name; }

Scratch::Scratch(const std::string &label) {
    // The process id separates concurrent test runs. Within one process, live objects need
    // different labels, or the later one empties the earlier one's folder.
    path_ = fs::path(PROJECT_BINARY_DIR) / "test-scratch" / (label + "-" + std::to_string(getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

Scratch::~Scratch() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which would terminate the program
    // from a destructor.
    fs::remove_all(path_, ec);
}

}  // namespace mkupdate_test
