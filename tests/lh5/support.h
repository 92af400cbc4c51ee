// What the -lh5- tests share: the table of inputs every codec test runs over, scratch folders,
// running the peer archivers, and decoding a framed stream through APPLIER's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lh5/lha_archive.h"

namespace lh5test {

struct NamedInput {
    std::string name;
    Bytes bytes;
};

// Empty, one byte, "abc", runs of one byte, exactly one and one more than a window, random
// bytes, text, a binary, long matches across window boundaries, and so on.
const std::vector<NamedInput> &CodecInputs();
// The input of that name from CodecInputs().
const Bytes &InputNamed(const std::string &name);

// A fresh scratch folder under the build tree, removed by the destructor.
class ScratchDir {
public:
    explicit ScratchDir(const std::string &label);
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

Bytes ReadFile(const std::string &path);
void WriteFile(const std::string &path, const Bytes &bytes);

// Runs a shell command; returns its exit status (-1 if it could not run).
int RunShell(const std::string &command);
// True when the program is on PATH.
bool HaveProgram(const std::string &name);
// Quotes a word for the shell.
std::string Quote(const std::string &word);

// Decodes a framed stream with the DecodingReader from memory (reading `size` bytes).
Bytes DecodeFromMemory(const Bytes &framed, uint32_t size);
// The same from a file; the reader starts at `offset` in the file. *endOffset, when given, is
// the file position after decoding (how far the reader read).
Bytes DecodeFromFile(const std::string &path, uint32_t size, long offset = 0,
                     long *endOffset = nullptr);

// Frames data (the stream of input), decodes it with our reader and, when lhasa is installed,
// wraps it in an archive that lhasa tests and extracts: both must give back the input.
void ExpectDecodesEverywhere(const Bytes &data, const Bytes &input, const std::string &name);

}  // namespace lh5test
