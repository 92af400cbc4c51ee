// Temporary load-log file in $TMPDIR (or /tmp).
#include "tools/prismel-check/temp_log_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace prismel_check {

TempLogFile::TempLogFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/prismel-check-XXXXXX";
    // mkstemp overwrites the X characters in place, so it needs a writable buffer with a
    // terminating zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    // On failure path_ stays empty, which also tells the destructor there is nothing to remove.
    if (fd < 0) return;
    close(fd);
    path_ = name.data();
}

TempLogFile::~TempLogFile() {
    if (!path_.empty()) std::remove(path_.c_str());
}

}  // namespace prismel_check
