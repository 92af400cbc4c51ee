// `mkupdate check`: what an update would do in a tree, told without changing anything. It walks
// the records as APPLIER carries them out (names found exactly first and then without regard to
// ASCII case, hidden files never found by the search, symbolic links never passed through) and
// says of each what APPLIER would meet, and with which status APPLIER would end.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace mkupdate {

struct CheckResult {
    int applierStatus = 0;  // 0, 252 (some operation would fail) or 253 (verification would fail)
    unsigned failures = 0;  // records that would fail
};

// Reads the update file (it must be intact, as `mkupdate list` checks it) and tells, one line a
// record, what it would do in tree. Returns false with fault set when the file cannot be read or
// is damaged (APPLIER would then end with 253 or 254 and change nothing).
bool checkUpdate(const std::filesystem::path &file, const std::filesystem::path &tree,
                 std::ostream &out, CheckResult &result, std::string &fault);

}  // namespace mkupdate
