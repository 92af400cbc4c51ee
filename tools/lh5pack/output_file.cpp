/*
 * Replaces a file in one step: Prepare vets the output and creates an empty temporary file in the
 * same directory, the caller fills it by path, and Commit sets the mode, flushes it and renames it
 * over the output. The calls must come in that order, and the caller must have closed its own
 * stream before Commit. The state kept between them is the two paths, the mode to restore and
 * whether the rename happened, which tells the destructor if there is a file to remove.
 */
#include "tools/lh5pack/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lh5pack {
namespace {

bool Fail(const std::string &path, const std::string &why, std::string *error) {
    *error = path + ": " + why;
    return false;
}

// Gives "a" for "a/b", "/" for "/b" and "." for a bare "b", so the result can always be opened as
// a directory.
std::string DirectoryOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool FlushFile(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    // The close comes first in the expression so that the descriptor is released even when fsync
    // failed.
    return ::close(fd) == 0 && ok;
}

// The rename is durable once the directory is flushed; a directory that refuses fsync (some
// file systems do) has still renamed.
void FlushDirectory(const std::string &dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

OutputFile::~OutputFile() {
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool OutputFile::Prepare(const std::string &input, const std::string &output, std::string *error) {
    output_ = output;
    struct stat out {};
    // lstat looks at the link itself; stat would follow it and the check below would never see
    // one. The input is examined with stat instead, so an input that is a link to the output is
    // still recognised by device and inode.
    if (::lstat(output.c_str(), &out) == 0) {
        if (S_ISLNK(out.st_mode))
            return Fail(output, "is a symbolic link; name the file it points to", error);
        if (!S_ISREG(out.st_mode)) return Fail(output, "exists and is not a regular file", error);
        struct stat in {};
        if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return Fail(output, "is the input file; choose another output", error);
        replaces_ = true;
        mode_ = out.st_mode & 07777;
    } else if (errno != ENOENT) {
        return Fail(output, std::strerror(errno), error);
    }
    // Made here, empty and ours alone (O_EXCL), so that the name cannot be someone else's file.
    const std::string dir = DirectoryOf(output);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the base
    // name. For "d/t.bin", process 42 and the first attempt, the temporary name is
    // "d/.t.bin.lh5pack.42.0".
    const std::string base = output.substr(output.rfind('/') + 1);
    for (unsigned attempt = 0;; ++attempt) {
        std::string name = dir + "/." + base + ".lh5pack." + std::to_string(::getpid()) + "." +
                           std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporary_ = std::move(name);
            return true;
        }
        // Only a name already taken is worth another try; other errors end the loop at once, as
        // does a clash on attempt 100.
        if (errno != EEXIST || attempt == 100) return Fail(output, std::strerror(errno), error);
    }
}

bool OutputFile::Commit(std::string *error) {
    // The mode is set before the flush and the rename, so the file never appears under the output
    // name with the wrong permissions. A new output keeps the mode it was created with.
    if (replaces_ && ::chmod(temporary_.c_str(), mode_) != 0)
        return Fail(output_, std::strerror(errno), error);
    if (!FlushFile(temporary_)) return Fail(output_, std::strerror(errno), error);
    if (::rename(temporary_.c_str(), output_.c_str()) != 0)
        return Fail(output_, std::strerror(errno), error);
    // Set as soon as the rename succeeds, because from then on the temporary name is gone and the
    // destructor has nothing to remove.
    committed_ = true;
    FlushDirectory(DirectoryOf(output_));
    return true;
}

}  // namespace lh5pack
