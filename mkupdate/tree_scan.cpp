// Directory trees for mkupdate: lstat on every entry, so that links are reported, never followed.
#include "mkupdate/tree_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mkupdate/cp437.h"

namespace mkupdate {
namespace {

// Fills one Tree by a depth-first walk: scan lists a directory and hands its names to visit, which
// records an entry or a reason in unfit, and calls scan again for a directory. Two forms of each
// path travel down together: docs/a.txt for lstat and the map key, docs\a.txt for the update.
class Scanner {
public:
    explicit Scanner(Tree &tree) : tree_(tree) {}

    // Lists one directory (relative path `rel`, "" for the root) and descends into it.
    bool scan(const std::string &rel, const std::string &updatePrefix, std::string *error) {
        std::string dirPath = (tree_.root / rel).string();
        DIR *dir = ::opendir(dirPath.c_str());
        if (!dir) {
            std::string why = std::strerror(errno);
            // The root alone is scanned with an error pointer, so failing to list it ends the
            // scan. A subdirectory passes null: it is noted as unfit and the walk goes on.
            if (error) {
                *error = dirPath + ": " + why;
                return false;
            }
            tree_.unfit.push_back({rel, "cannot be listed: " + why});
            return true;
        }
        std::vector<std::string> names;
        while (dirent *d = ::readdir(dir)) {
            if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
                names.emplace_back(d->d_name);
        }
        ::closedir(dir);
        // readdir promises no order; sorting keeps the order of unfit stable between runs.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names)
            visit(rel.empty() ? name : rel + "/" + name, name, updatePrefix);
        return true;
    }

private:
    void visit(const std::string &rel, const std::string &name, const std::string &updatePrefix) {
        struct stat st;
        if (::lstat((tree_.root / rel).c_str(), &st) != 0) {
            tree_.unfit.push_back({rel, std::string("cannot be read: ") + std::strerror(errno)});
            return;
        }
        if (S_ISLNK(st.st_mode)) return unfit(rel, "symbolic link");
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return unfit(rel, "special file");
        std::optional<std::string> converted = utf8ToCp437(name);
        // A backslash is legal in a POSIX name but would read as a separator in the update name.
        if (!converted || converted->find_first_of("\\:") != std::string::npos)
            return unfit(rel, "name cannot be written in code page 437");
        std::string updateName = updatePrefix + *converted;
        // The prefix counts too: 127 bytes fit, 128 do not. A directory refused here is not
        // entered, so its contents are not reported one by one.
        if (updateName.size() > kMaxUpdateName)
            return unfit(rel, "path longer than " + std::to_string(kMaxUpdateName) + " characters");
        TreeEntry entry;
        entry.updateName = updateName;
        entry.modified = st.st_mtime;
        if (S_ISDIR(st.st_mode)) {
            entry.kind = TreeEntry::Directory;
            // Stored before the descent, so a directory that is empty or cannot be listed still
            // has its entry.
            tree_.entries.emplace(rel, entry);
            scan(rel, updateName + "\\", nullptr);
            return;
        }
        if (static_cast<uint64_t>(st.st_size) >= (uint64_t(1) << 32))
            return unfit(rel, "file of 4 GiB or more");
        entry.size = static_cast<uint64_t>(st.st_size);
        tree_.entries.emplace(rel, entry);
    }

    void unfit(const std::string &rel, const std::string &reason) {
        tree_.unfit.push_back({rel, reason});
    }

    Tree &tree_;
};

}  // namespace

bool scanTree(const std::filesystem::path &root, Tree &tree, std::string &error) {
    tree = Tree{};
    tree.root = root;
    struct stat st;
    // stat follows links, so root itself may be a link to a directory; links below it are refused.
    if (::stat(root.c_str(), &st) != 0) {
        error = root.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = root.string() + ": not a directory";
        return false;
    }
    return Scanner(tree).scan("", "", &error);
}

}  // namespace mkupdate
