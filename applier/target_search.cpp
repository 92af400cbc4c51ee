// The depth-first search for update targets.
#include "applier/target_search.h"

#include <cstring>

#include "applier/file_reader.h"
#include "applier/platform/os_layer.h"
#include "applier/tree_path.h"

namespace applier {
namespace {

// Every level of the search keeps its own prefix and its own directory listing. A level's prefix
// is at least two characters longer than its parent's, and no prefix longer than a record path
// can yield a candidate, so this many levels are enough.
constexpr int kLevels = kMaxRecordPath / 2 + 2;
char prefixes[kLevels][kMaxRecordPath + 1];
FindEntry entries[kLevels];

// Names of the record being searched for, as the record gives them.
const UpdateRecord *wanted;

// The directory part of a system path (up to and including its last separator).
uint32_t DirectoryLength(const char *path) {
    uint32_t length = 0;
    for (uint32_t i = 0; path[i]; ++i)
        if (IsSeparator(path[i])) length = i + 1;
    return length;
}

// Looks up the plain file prefix + name; on success candidate holds its path as the file system
// spells it.
int LookUpCandidate(const char *prefix, const char *wantedName, char *candidate) {
    if (!JoinPath(prefix, wantedName, candidate, kMaxRecordPath + 1)) return 0;
    uint32_t split = DirectoryLength(candidate);
    char directory[kMaxRecordPath + 1];
    char hostDirectory[kHostPathSize] = "";
    std::memcpy(directory, candidate, split);
    directory[split] = '\0';
    if (split > 0 && !ToHostPath(directory, hostDirectory)) return 0;
    const char *name = candidate + split;
    if (!*name) return 0;
    FindHandle handle;
    FindEntry found;
    if (!Os().FindFirst(hostDirectory, name, FindFiles, &handle, &found)) return 0;
    Os().FindClose(handle);
    if (std::strlen(found.name) != std::strlen(name)) return 0;
    std::memcpy(candidate + split, found.name, std::strlen(name));
    return 1;
}

// 1 when the names completed with prefix all fit their fields.
int CompletedNamesFit(const char *prefix) {
    size_t room = kMaxRecordPath - std::strlen(prefix);
    if (std::strlen(wanted->oldName) > room || std::strlen(wanted->newName) > room) return 0;
    if (!IsSeparator(wanted->backupName[0]) && std::strlen(wanted->backupName) > room) return 0;
    return 1;
}

int Search(int level, UpdateRecord *record, uint16_t flags) {
    const char *prefix = prefixes[level];
    if (!CompletedNamesFit(prefix)) return ClassNeither;

    char candidate[kMaxRecordPath + 1];
    if (LookUpCandidate(prefix, wanted->oldName, candidate)) {
        int r = ClassifyFile(candidate, *record);
        if (r != ClassNeither) {
            char completed[kMaxRecordPath + 1];
            JoinPath(prefix, record->newName, completed, sizeof completed);
            std::strcpy(record->newName, completed);
            // An empty backup name means no backup and stays empty.
            if (record->backupName[0] && !IsSeparator(record->backupName[0])) {
                JoinPath(prefix, record->backupName, completed, sizeof completed);
                std::strcpy(record->backupName, completed);
            }
            std::strcpy(record->oldName, candidate);
            return r;
        }
    }

    if (!(flags & SearchSubdirectories) || level + 1 >= kLevels) return ClassNeither;
    char hostPrefix[kHostPathSize] = "";
    if (prefix[0] && !ToHostPath(prefix, hostPrefix)) return ClassNeither;
    FindHandle handle;
    FindEntry *entry = &entries[level];
    if (!Os().FindFirst(hostPrefix, nullptr, FindDirectories, &handle, entry)) return ClassNeither;
    int r = ClassNeither;
    do {
        if (!(entry->attribute & kAttributeDirectory) || entry->name[0] == '.') continue;
        // A name with a backslash cannot be written in the system's path form.
        if (std::strchr(entry->name, '\\')) continue;
        char *next = prefixes[level + 1];
        if (!JoinPath(prefix, entry->name, next, kMaxRecordPath + 1) ||
            !JoinPath(next, "\\", next, kMaxRecordPath + 1))
            continue;
        r = Search(level + 1, record, flags);
    } while (r == ClassNeither && Os().FindNext(handle, entry));
    Os().FindClose(handle);
    return r;
}

}  // namespace

int ClassifyFile(const char *systemPath, const UpdateRecord &record) {
    char hostPath[kHostPathSize];
    if (!ToHostPath(systemPath, hostPath)) return ClassNeither;
    uint16_t s = 0;
    int opened = FileReaderOpen(hostPath);
    if (!opened && fileReader.failed) {
        FileReaderClose();
        return ClassNeither;
    }
    const uint8_t *bytes;
    while (uint32_t n = FileReaderTake(&bytes, FileReader::kBufferSize))
        s = ContentChecksum(s, bytes, n);
    int whole = !fileReader.failed;
    FileReaderClose();
    if (!whole) return ClassNeither;
    if (s == record.oldChecksum) return ClassOldVersion;
    if (s == record.newChecksum) return ClassNewVersion;
    return ClassNeither;
}

int UpdatePathsAllowed(const UpdateRecord &record) {
    char hostPath[kHostPathSize];
    return ToHostPath(record.newName, hostPath) &&
           (record.backupName[0] == '\0' || ToHostPath(record.backupName, hostPath)) &&
           ToHostPath(record.oldName, hostPath) && Os().PathKind(hostPath) != PathThroughLink;
}

namespace {

// A patch that renames a file whose new name already holds the new version was carried out by an
// earlier run (which dropped the old name): it is up to date, so that a rerun of an interrupted
// update completes.
int FindRenamedTarget(UpdateRecord *record) {
    char oldPath[kHostPathSize], newPath[kHostPathSize], candidate[kMaxRecordPath + 1];
    if (!ToHostPath(record->oldName, oldPath) || !ToHostPath(record->newName, newPath) ||
        SameTreePath(oldPath, newPath) || !LookUpCandidate("", record->newName, candidate) ||
        ClassifyFile(candidate, *record) != ClassNewVersion)
        return ClassNeither;
    std::strcpy(record->oldName, candidate);
    return ClassNewVersion;
}

}  // namespace

int FindTargetFile(UpdateRecord *record, uint16_t flags) {
    wanted = record;
    prefixes[0][0] = '\0';
    int r = Search(0, record, flags);
    return r == ClassNeither ? FindRenamedTarget(record) : r;
}

}  // namespace applier
