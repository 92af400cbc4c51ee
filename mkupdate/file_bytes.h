// A whole file's bytes, mapped read-only for the time they are needed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace mkupdate {

class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;
    ~FileBytes();

    // Maps the file; false with error set ("PATH: reason") when it cannot be read.
    bool open(const std::filesystem::path &path, std::string &error);
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace mkupdate
