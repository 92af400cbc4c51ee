// `mkupdate build`: compares two trees and writes the update file that turns the first into the
// second. Nothing is written unless the whole build succeeds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mkupdate/tree_scan.h"

namespace mkupdate {

struct BuildOptions {
    std::optional<std::string> title;     // code page 437 bytes; sets ShowTitle
    std::optional<std::string> password;  // plain bytes; sets AskPassword
    bool verifyFirst = true;              // in the wrong tree, nothing changes
    bool searchSubdirectories = false;
    bool deleteBackup = false;
    std::string backupExtension = ".BAK";  // appended to an updated file's name
    unsigned addThresholdPercent = 90;     // larger patches become a delete and an add
    bool skipUnfit = false;
    bool bestCompression = false;
    bool progress = false;  // a progress line on standard error
};

struct BuildReport {
    unsigned updated = 0, added = 0, deleted = 0, directoriesAdded = 0, directoriesDeleted = 0;
    unsigned replacedWhole = 0;  // changed files sent whole because their patch did not pay
    unsigned hiddenWhole = 0;    // changed hidden files (".name") sent whole: APPLIER's search
                                 // never finds a hidden file to patch
    unsigned renamesPaired = 0;  // files renamed in their folder sent as one patch record
    uint64_t streamBytes = 0;    // decompressed size of the update
    uint64_t fileBytes = 0;      // size of the update file
    std::vector<UnfitEntry> skipped;
};

// Returns true on success. On failure `errors` holds one line per fault (unfit entries name
// their path and reason) and no output file exists.
bool buildUpdate(const std::filesystem::path &oldDir, const std::filesystem::path &newDir,
                 const std::filesystem::path &output, const BuildOptions &options,
                 BuildReport &report, std::vector<std::string> &errors);

}  // namespace mkupdate
