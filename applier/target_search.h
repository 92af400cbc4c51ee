// Finding the file an update record patches: the record names it only by its name, so the tree
// below the working directory is searched for a file of that name whose content is the version
// the patch applies to (or already the result). The verification pass that tests every target
// before anything is changed is part of check_pass.h.
#pragma once

#include <cstdint>

#include "applier/update_format.h"

namespace applier {

enum Classification : int { ClassNeither = 0, ClassOldVersion = 1, ClassNewVersion = 2 };

// Classifies the file at systemPath by its content checksum. A file that cannot be opened counts
// as empty content.
int ClassifyFile(const char *systemPath, const UpdateRecord &record);

// Searches for record->oldName below the working directory, depth first when flags has
// SearchSubdirectories. On 1 or 2 the record's names are completed with the directory of the
// file found (see the search in target_search.cpp); on 0 the record is unchanged. A candidate
// whose completed names would not fit 127 characters is not taken. When nothing is found, a record
// that renames (another new name) whose new name already holds the new version gives 2 (a rerun
// after the rename was done), with oldName set to that file.
int FindTargetFile(UpdateRecord *record, uint16_t flags);

// 1 when the names of an OpUpdate record stay inside the tree (tree_path.h) and the old name
// does not pass through a link. An empty backup name is allowed: the update then keeps no backup.
int UpdatePathsAllowed(const UpdateRecord &record);

}  // namespace applier
