// Predicting an update's run in a tree, on the tree as it is plus what the earlier records of the
// update would have made or removed.
#include "mkupdate/update_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "applier/platform/ascii_case.h"
#include "mkupdate/ascii_lower.h"
#include "mkupdate/cp437.h"
#include "mkupdate/file_bytes.h"
#include "mkupdate/update_lister.h"

namespace mkupdate {
namespace {

namespace fs = std::filesystem;

// Foretells how applying an update to a tree would go, one line of verdict per handled record.
// checkUpdate has listUpdate feed a Collector, which keeps the header and the records in file
// order, and then hands them to a Simulation. The Simulation plays the records in that order,
// since each may depend on what earlier ones made or removed. Their effects go into the changes_
// map instead of the tree, and lookUp lays that map over what is on disk. The failure counts at
// the end decide the predicted exit status.
class Collector final : public UpdateVisitor {
public:
    void header(const applier::UpdateFileHeader &h) override { header_ = h; }
    void record(const applier::UpdateRecord &r) override { records_.push_back(r); }
    applier::UpdateFileHeader header_{};
    std::vector<applier::UpdateRecord> records_;
};

// A record path (code page 437, backslashes) as components of the names on disk; nothing when it
// would leave the tree (a drive letter, "..").
std::optional<std::vector<std::string>> componentsOf(const char *field) {
    // strnlen bounds the read because a name may fill the whole field with no terminating zero.
    std::string path = cp437ToUtf8(std::string_view(field, strnlen(field, applier::kNameField)));
    if (path.size() >= 2 && path[1] == ':') return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    // The loop runs one step past the last character so that the end of the string closes the
    // final part like a separator. Empty parts and "." are dropped: "\DOS\.\A.TXT" gives DOS and
    // A.TXT, so a leading separator still means a path inside the tree.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (part == "..") return std::nullopt;
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    // A path with no parts left is refused, so callers may use back() and end() - 1 on a returned
    // list without testing for empty.
    if (parts.empty()) return std::nullopt;
    return parts;
}

// Converts the raw field without checking it, so that a refused path can still be printed in the
// report.
std::string shown(const char *field) {
    return cp437ToUtf8(std::string_view(field, strnlen(field, applier::kNameField)));
}

// What a path turns out to be. None also serves in changes_ as the mark of something an earlier
// record removed. ThroughLink is the answer both when the path itself is a symbolic link and when
// a directory on the way to it is one.
enum class Kind { None, File, Directory, Other, ThroughLink };

class Simulation {
public:
    Simulation(fs::path tree, std::ostream &out) : tree_(std::move(tree)), out_(out) {}

    // Plays the records in file order and sums up. A failed record does not stop the run, so the
    // report covers the later ones too. flags_ has to be set before the first record because
    // search reads it.
    CheckResult run(const Collector &collected) {
        flags_ = collected.header_.flags;
        int verifyFailures = 0;
        for (const applier::UpdateRecord &r : collected.records_) {
            bool failed = false;
            switch (r.opType) {
                case applier::OpUpdate:
                    failed = !update(r);
                    verifyFailures += failed;
                    break;
                case applier::OpAdd: failed = !add(r); break;
                case applier::OpDelete: failed = !remove(r); break;
                case applier::OpAddDirectory: failed = !makeDirectory(r); break;
                case applier::OpDeleteDirectory: failed = !removeDirectory(r); break;
                default: break;
            }
            result_.failures += failed;
        }
        // This test comes first because a failed verification outranks ordinary failures. Only
        // update records count towards it: with VerifyFirst set, one failed update and two failed
        // deletes predict 253, while the two deletes alone predict 252.
        if ((flags_ & applier::VerifyFirst) && verifyFailures > 0) {
            out_ << "the verification would fail: applier would end with 253 and change nothing\n";
            result_.applierStatus = 253;
        } else if (result_.failures > 0) {
            out_ << result_.failures << " operation(s) would fail: applier would end with 252\n";
            result_.applierStatus = 252;
        } else {
            out_ << "every operation would succeed: applier would end with 0\n";
        }
        return result_;
    }

private:
    // The spelling on disk of name in the directory dir: exact first, then without regard to
    // ASCII case (the first in the order the directory lists them); nothing when there is none.
    static std::optional<std::string> spelling(const fs::path &dir, const std::string &name) {
        // lstat does not follow links, so a symbolic link whose target is gone still counts as an
        // existing name.
        struct stat st;
        if (::lstat((dir / name).c_str(), &st) == 0) return name;
        DIR *listing = ::opendir(dir.c_str());
        if (!listing) return std::nullopt;
        std::optional<std::string> found;
        while (dirent *d = ::readdir(listing)) {
            if (std::strcmp(d->d_name, ".") && std::strcmp(d->d_name, "..") &&
                applier::AsciiEqualNoCase(d->d_name, name.c_str())) {
                found = d->d_name;
                break;
            }
        }
        ::closedir(listing);
        return found;
    }

    // What the components name in the tree, with the earlier records' changes laid over it; the
    // path found goes to *where.
    Kind lookUp(const std::vector<std::string> &parts, std::string *where = nullptr) {
        fs::path at = tree_;
        std::string rel;
        for (size_t i = 0; i < parts.size(); ++i) {
            // A name with no match on disk keeps the record's spelling. That lets the walk go on
            // through directories that exist only because an earlier record made them.
            std::optional<std::string> spelt = spelling(at, parts[i]);
            std::string name = spelt ? *spelt : parts[i];
            rel += (rel.empty() ? "" : "/") + name;
            at /= name;
            // changes_ is asked before the disk, so a removed file reads as None although it is
            // still there, and an added one as File before it exists. The keys are lower-cased so
            // that records spelling the same path in different case meet in one entry.
            auto changed = changes_.find(lowerAscii(rel));
            Kind kind = changed != changes_.end() ? changed->second : kindOnDisk(at);
            // *where is written only when the walk reaches the last part. If a directory on the
            // way is missing or is a link, the caller's string stays as it was.
            if (i + 1 == parts.size()) {
                if (where) *where = rel;
                return kind;
            }
            if (kind == Kind::ThroughLink) return Kind::ThroughLink;
            // Nothing can lie below a file or below a directory marked as removed, so the rest of
            // the path does not exist.
            if (kind != Kind::Directory) return Kind::None;
        }
        // Reached only for an empty list, which is why callers test for an empty parent before
        // asking about it.
        return Kind::None;
    }

    static Kind kindOnDisk(const fs::path &path) {
        // lstat reports a link as itself, so search, which descends only into Kind::Directory,
        // does not follow links out of the tree or round in a loop.
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return Kind::None;
        if (S_ISLNK(st.st_mode)) return Kind::ThroughLink;
        if (S_ISREG(st.st_mode)) return Kind::File;
        if (S_ISDIR(st.st_mode)) return Kind::Directory;
        return Kind::Other;
    }

    // 1 old version, 2 new version, 0 neither (or unreadable).
    static int classify(const fs::path &path, const applier::UpdateRecord &r) {
        FileBytes bytes;
        std::string error;
        if (!bytes.open(path, error)) return 0;
        uint16_t s = applier::ContentChecksum(0, bytes.bytes().data(),
                                              static_cast<uint32_t>(bytes.bytes().size()));
        // The old checksum is compared first, so a record whose two checksums are equal counts its
        // file as the old version.
        return s == r.oldChecksum ? 1 : s == r.newChecksum ? 2 : 0;
    }

    // The search: prefix + oldName, then (with SearchSubdirectories) every visible subdirectory,
    // depth first in the order the directory lists them.
    int search(const std::vector<std::string> &prefix, const applier::UpdateRecord &r,
               const std::vector<std::string> &name, std::string *found) {
        // The record's whole relative path is tried under each prefix. For oldName BIN\A.DLL and
        // the prefix "sub", the candidate is sub/BIN/A.DLL.
        std::vector<std::string> candidate = prefix;
        candidate.insert(candidate.end(), name.begin(), name.end());
        std::string where;
        // A hidden name is never found.
        if (candidate.back()[0] != '.' && lookUp(candidate, &where) == Kind::File) {
            int c = classify(tree_ / where, r);
            // A file of the right name but with neither checksum does not end the search; the
            // subdirectories may still hold a match. The first file matching either version does
            // end it.
            if (c) {
                *found = where;
                return c;
            }
        }
        if (!(flags_ & applier::SearchSubdirectories)) return 0;
        fs::path dir = tree_;
        for (const std::string &p : prefix) dir /= p;
        DIR *listing = ::opendir(dir.c_str());
        if (!listing) return 0;
        // The names are gathered and the listing closed before going deeper, so nested calls do
        // not each hold a directory open.
        std::vector<std::string> subdirectories;
        while (dirent *d = ::readdir(listing)) {
            if (d->d_name[0] != '.' && kindOnDisk(dir / d->d_name) == Kind::Directory)
                subdirectories.push_back(d->d_name);
        }
        ::closedir(listing);
        for (const std::string &sub : subdirectories) {
            std::vector<std::string> deeper = prefix;
            deeper.push_back(sub);
            if (int c = search(deeper, r, name, found)) return c;
        }
        return 0;
    }

    // Prints the verdict and hands ok back, so a caller can report and return in one statement.
    bool say(const char *verb, const char *field, const std::string &what, bool ok) {
        out_ << (ok ? "  ok    " : "  FAILS ") << verb << ' ' << shown(field) << ": " << what
             << "\n";
        return ok;
    }

    bool update(const applier::UpdateRecord &r) {
        std::optional<std::vector<std::string>> name = componentsOf(r.oldName);
        // Both names are checked up front, which makes the later dereferences of
        // componentsOf(r.newName) valid.
        if (!name || !componentsOf(r.newName))
            return say("update", r.oldName, "path refused", false);
        std::string found;
        int c = search({}, r, *name, &found);
        // A rename done by an earlier run: its new name holds the new version.
        std::vector<std::string> renamed = *componentsOf(r.newName);
        // Tried only when the search found nothing and the names differ by more than ASCII case.
        // For A.TXT renamed to B.TXT, a B.TXT with the new checksum means the work is already
        // done, and the record succeeds.
        if (c == 0 && lowerAscii(shown(r.newName)) != lowerAscii(shown(r.oldName)) &&
            renamed.back()[0] != '.' && lookUp(renamed, &found) == Kind::File &&
            classify(tree_ / found, r) == 2)
            c = 2;
        if (c == 0)
            return say("update", r.oldName, "no file of the old or the new version is found",
                       false);
        // Only a file still at the old version would be written, so only then is the new name
        // entered as a File for later records. lookUp is called here just for the path; its answer
        // is not needed.
        if (c == 1) {
            std::vector<std::string> newName = *componentsOf(r.newName);
            std::string where;
            lookUp(newName, &where);
            changes_[lowerAscii(where)] = Kind::File;
        }
        return say("update", r.oldName,
                   (c == 1 ? "old version found at " : "already the new version at ") + found,
                   true);
    }

    bool add(const applier::UpdateRecord &r) {
        std::optional<std::vector<std::string>> name = componentsOf(r.newName);
        if (!name) return say("add", r.newName, "path refused", false);
        std::vector<std::string> parent(name->begin(), name->end() - 1);
        // A name directly in the tree has no parent to check. Otherwise the directory must be on
        // disk or come from an earlier record, so its mkdir record has to precede this one.
        if (!parent.empty() && lookUp(parent) != Kind::Directory)
            return say("add", r.newName, "its directory is not there", false);
        std::string where;
        // The kind is taken before changes_ is altered, so the message tells a new file from an
        // overwritten one.
        Kind kind = lookUp(*name, &where);
        changes_[lowerAscii(where)] = Kind::File;
        if (kind == Kind::Directory || kind == Kind::Other)
            return say("add", r.newName, "a directory or special file holds the name", false);
        return say("add", r.newName, kind == Kind::None ? "new file" : "over the existing " + where,
                   true);
    }

    bool remove(const applier::UpdateRecord &r) {
        std::optional<std::vector<std::string>> name = componentsOf(r.oldName);
        if (!name) return say("delete", r.oldName, "path refused", false);
        std::string where;
        // Deleting something that is not there succeeds, which lets an update be run again over a
        // tree it has already changed.
        Kind kind = lookUp(*name, &where);
        if (kind == Kind::ThroughLink && name->size() > 1)
            return say("delete", r.oldName, "passes through a symbolic link", false);
        changes_[lowerAscii(where)] = Kind::None;
        if (kind == Kind::Directory) return say("delete", r.oldName, "is a directory", false);
        return say("delete", r.oldName, kind == Kind::None ? "not there (nothing to do)" : where,
                   true);
    }

    bool makeDirectory(const applier::UpdateRecord &r) {
        std::optional<std::vector<std::string>> name = componentsOf(r.newName);
        if (!name) return say("mkdir", r.newName, "path refused", false);
        std::vector<std::string> parent(name->begin(), name->end() - 1);
        // Parents must come before children: a record for A\B fails if A is neither on disk nor
        // made by an earlier record.
        if (!parent.empty() && lookUp(parent) != Kind::Directory)
            return say("mkdir", r.newName, "its parent directory is not there", false);
        std::string where;
        Kind kind = lookUp(*name, &where);
        // A directory already present is a success; a file, a special file or a symbolic link
        // holding the name is a failure.
        if (kind != Kind::None && kind != Kind::Directory)
            return say("mkdir", r.newName, "a file holds the name", false);
        changes_[lowerAscii(where)] = Kind::Directory;
        return say("mkdir", r.newName, kind == Kind::Directory ? "already there" : "new", true);
    }

    bool removeDirectory(const applier::UpdateRecord &r) {
        std::optional<std::vector<std::string>> name = componentsOf(r.oldName);
        if (!name) return say("rmdir", r.oldName, "path refused", false);
        std::string where;
        Kind kind = lookUp(*name, &where);
        if (kind == Kind::None) return say("rmdir", r.oldName, "not there (nothing to do)", true);
        if (kind != Kind::Directory) return say("rmdir", r.oldName, "is no directory", false);
        // What is left in it once the earlier records' deletions are done.
        std::error_code ec;
        // Each entry on disk blocks the removal unless an earlier record marked it None. If the
        // directory exists only in changes_, opening it sets ec and the loop has no entries,
        // leaving the decision to the next loop.
        for (const fs::directory_entry &e : fs::directory_iterator(tree_ / where, ec)) {
            std::string inside = lowerAscii(where + "/" + e.path().filename().string());
            auto changed = changes_.find(inside);
            if (changed == changes_.end() || changed->second != Kind::None)
                return say("rmdir", r.oldName, "not empty: " + e.path().filename().string(), false);
        }
        // Catches what earlier records put into the directory and the disk does not show yet. The
        // added slash keeps neighbours apart: removing "lib" is blocked by "lib/a.txt" but not by
        // "lib2/a.txt".
        for (const auto &[path, kind2] : changes_)
            if (kind2 != Kind::None && path.starts_with(lowerAscii(where) + "/"))
                return say("rmdir", r.oldName, "not empty: " + path, false);
        changes_[lowerAscii(where)] = Kind::None;
        return say("rmdir", r.oldName, where, true);
    }

    fs::path tree_;
    std::ostream &out_;
    uint16_t flags_ = 0;
    CheckResult result_;
    // Filled as the records are played and consulted by lookUp and removeDirectory. A path with no
    // entry is as the disk has it.
    std::map<std::string, Kind> changes_;  // by lower-case path: what an earlier record left
};

}  // namespace

// Returns false, with the reason in fault, when the update cannot be listed or the tree is not a
// directory; result is then left alone. Records that would fail still give true, so the caller
// must look at result for the outcome.
bool checkUpdate(const fs::path &file, const fs::path &tree, std::ostream &out, CheckResult &result,
                 std::string &fault) {
    Collector update;
    // listUpdate also writes a text listing, which is not wanted here; it goes into this string
    // and is dropped.
    std::ostringstream listing;
    if (!listUpdate(file, listing, fault, &update)) return false;
    struct stat st;
    // stat follows links, unlike the lstat used inside the tree, so the tree itself may be named
    // through a symbolic link.
    if (::stat(tree.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fault = tree.string() + ": not a directory";
        return false;
    }
    out << "check of " << file.string() << " in " << tree.string() << ": " << update.records_.size()
        << " records\n";
    result = Simulation(tree, out).run(update);
    return true;
}

}  // namespace mkupdate
