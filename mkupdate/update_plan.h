// What an update must do to turn one tree into another, in an order APPLIER can carry out:
// changed files first (their directories exist), then deletions of files, of directories
// (deepest first), creation of directories (parents first) and last the new files.
#pragma once

#include <string>
#include <vector>

#include "mkupdate/tree_scan.h"

namespace mkupdate {

struct PlannedChange {
    enum Kind { Update, Rename, Delete, DeleteDirectory, AddDirectory, Add };
    Kind kind;
    std::string path;       // relative path with '/' separators, in the old tree (Update, Delete*)
                            // or in the new one (Rename, Add*)
    std::string from = {};  // Rename: the path in the old tree
};

// Compares the trees (file contents byte by byte where sizes agree). Returns false with error
// set when a file cannot be read.
bool planUpdate(const Tree &oldTree, const Tree &newTree, std::vector<PlannedChange> &plan,
                std::string &error);

}  // namespace mkupdate
