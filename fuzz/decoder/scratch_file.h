// A scratch file for one fuzzing process, made once and reused by every input.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string ScratchFile(const char *prefix) {
    std::string path = std::string("/tmp/") + prefix + "_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    close(fd);
    return path;
}
