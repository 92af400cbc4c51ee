// Planning an update from two scanned trees.
#include "mkupdate/update_plan.h"

#include <algorithm>
#include <cstring>

#include "mkupdate/file_bytes.h"

namespace mkupdate {
namespace {

// The return value tells only whether both files could be read; same is meaningful only when it is
// true.
bool sameContent(const Tree &a, const Tree &b, const std::string &path, bool &same,
                 std::string &error) {
    FileBytes x, y;
    if (!x.open(a.root / path, error) || !y.open(b.root / path, error)) return false;
    // Sizes are compared again on the opened bytes, which bounds memcmp; empty files skip it, as
    // their data pointer may be null.
    same = x.bytes().size() == y.bytes().size() &&
           (x.bytes().empty() ||
            std::memcmp(x.bytes().data(), y.bytes().data(), x.bytes().size()) == 0);
    return true;
}

}  // namespace

bool planUpdate(const Tree &oldTree, const Tree &newTree, std::vector<PlannedChange> &plan,
                std::string &error) {
    std::vector<PlannedChange> updates, deletes, deleteDirs, addDirs, adds;
    for (const auto &[path, entry] : oldTree.entries) {
        auto there = newTree.entries.find(path);
        // A path that changed kind counts as gone and new: a file "x" that became a directory
        // gives Delete x here and AddDirectory x in the second loop.
        bool keptAsSameKind = there != newTree.entries.end() && there->second.kind == entry.kind;
        if (entry.kind == TreeEntry::Directory) {
            if (!keptAsSameKind) deleteDirs.push_back({PlannedChange::DeleteDirectory, path});
            continue;
        }
        if (!keptAsSameKind) {
            deletes.push_back({PlannedChange::Delete, path});
            continue;
        }
        bool same = false;
        // Files of different size are updates without being opened. Equal sizes need the byte
        // comparison, and a read failure returns before plan is touched.
        if (entry.size == there->second.size && !sameContent(oldTree, newTree, path, same, error))
            return false;
        if (!same) updates.push_back({PlannedChange::Update, path});
    }
    for (const auto &[path, entry] : newTree.entries) {
        auto there = oldTree.entries.find(path);
        // Paths of the same kind in both trees were settled by the first loop.
        if (there != oldTree.entries.end() && there->second.kind == entry.kind) continue;
        if (entry.kind == TreeEntry::Directory)
            addDirs.push_back({PlannedChange::AddDirectory, path});
        else
            adds.push_back({PlannedChange::Add, path});
    }
    // Paths are sorted, and a parent sorts before its children: reversing gives deepest first.
    std::reverse(deleteDirs.begin(), deleteDirs.end());
    plan.clear();
    // This order matters when a path changes kind: the old entry must be removed before the new
    // one takes its name.
    for (auto *group : {&updates, &deletes, &deleteDirs, &addDirs, &adds})
        plan.insert(plan.end(), group->begin(), group->end());
    return true;
}

}  // namespace mkupdate
