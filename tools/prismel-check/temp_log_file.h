// A temporary file for the load log, removed when the checker is done with it.
#pragma once

#include <string>

namespace prismel_check {

class TempLogFile {
public:
    TempLogFile();  // creates the file; path() is empty when that failed
    ~TempLogFile();
    TempLogFile(const TempLogFile&) = delete;
    TempLogFile& operator=(const TempLogFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace prismel_check
