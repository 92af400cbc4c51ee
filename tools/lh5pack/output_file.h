// Where lh5pack writes: a temporary file beside the output, renamed over it only once it is
// complete and flushed, so that a failed run leaves whatever stood at the output untouched. The
// output must not be the input (the same file under any name) nor anything but a regular file:
// a device, a directory, a pipe or a symbolic link is refused before anything is opened.
#pragma once

#include <string>

namespace lh5pack {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    // Removes the temporary file unless it was committed.
    ~OutputFile();

    // Checks `output` against `input` and picks the temporary name beside it. False with *error
    // ("PATH: reason") when the output is refused.
    bool Prepare(const std::string &input, const std::string &output, std::string *error);
    // The path to write the content to.
    const std::string &TemporaryPath() const { return temporary_; }
    // Flushes the temporary file, gives it the mode of the file it replaces and renames it into
    // place. False with *error set; the temporary file is then removed.
    bool Commit(std::string *error);

private:
    std::string output_;
    std::string temporary_;
    bool replaces_ = false;
    unsigned mode_ = 0;
    bool committed_ = false;
};

}  // namespace lh5pack
