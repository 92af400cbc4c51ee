// Shared pieces of the -lh5- tests (see support.h).
#include "tests/lh5/support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "lh5/decoding_reader.h"
#include "lh5/file_source.h"

namespace lh5test {
namespace {

// The seed is fixed, so every run draws the same words, and a shorter text is a prefix of a longer
// one: text_8193 is text_8192 plus one byte. Each turn takes two draws, one for the word and one
// for the separator.
Bytes Text(size_t size) {
    static const char *words[] = {"the",    "update", "file",  "applier", "window",
                                  "match",  "length", "code",  "block",   "of",
                                  "and",    "a",      "to",    "in",      "is",
                                  "stream", "bytes",  "table", "tree",    "huffman"};
    std::mt19937 rng(7);
    Bytes out;
    while (out.size() < size) {
        const char *w = words[rng() % 20];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        out.push_back(rng() % 11 == 0 ? '\n' : ' ');
    }
    // The last word may overshoot, so the cut gives the exact size that the window-edge inputs
    // depend on.
    out.resize(size);
    return out;
}

// One generator draw per byte, of which the low eight bits are kept. The same seed gives the same
// bytes again, so inputs that should differ need different seeds.
Bytes Random(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto &b : out) b = uint8_t(rng());
    return out;
}

// Little-endian records with small fields and a few random ones: shaped like program data.
Bytes RecordLike(size_t size) {
    std::mt19937 rng(11);
    Bytes out;
    while (out.size() < size) {
        // A record is 16 bytes, so the first field is the record's index: at 32 bytes written it
        // is 2. The braces evaluate left to right, which keeps the order of the three draws fixed.
        const uint32_t fields[4] = {uint32_t(out.size() / 16), uint32_t(rng() % 64),
                                   uint32_t(0x8000u + rng() % 4), uint32_t(rng())};
        for (uint32_t f : fields)
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(f >> (8 * i)));
    }
    out.resize(size);
    return out;
}

// A slice of this test program: real machine code.
Bytes OwnBinary(size_t size) {
    // On Linux this path leads to the running executable, so the bytes change from build to build
    // and no test can expect fixed ones. A program shorter than size is returned whole.
    Bytes all = ReadFile("/proc/self/exe");
    if (all.size() > size) all.resize(size);
    return all;
}

// One 300-byte phrase over and over: every window boundary falls inside a long match.
Bytes Periodic(size_t size) {
    // Random bytes hardly repeat within the phrase, so the long matches are those at multiples of
    // 300 back. An 8192-byte window holds 27 phrases and 92 bytes, so its edge falls inside the
    // 28th.
    Bytes phrase = Random(300, 5);
    Bytes out;
    while (out.size() < size) out.insert(out.end(), phrase.begin(), phrase.end());
    out.resize(size);
    return out;
}

}  // namespace

const std::vector<NamedInput> &CodecInputs() {
    // Built once, on the first call, and kept until the program ends, so references into the table
    // stay valid across tests.
    static const std::vector<NamedInput> inputs = [] {
        std::vector<NamedInput> v;
        v.push_back({"empty", {}});
        v.push_back({"one_byte", {'A'}});
        v.push_back({"abc", {'a', 'b', 'c'}});
        v.push_back({"run_of_one_byte", Bytes(40000, 'x')});
        v.push_back({"run_of_zeros_257", Bytes(257, 0)});
        v.push_back({"text_8192", Text(8192)});
        v.push_back({"text_8193", Text(8193)});
        v.push_back({"text_60k", Text(60000)});
        v.push_back({"random_5000", Random(5000, 3)});
        v.push_back({"records_50k", RecordLike(50000)});
        v.push_back({"own_binary_120k", OwnBinary(120000)});
        v.push_back({"periodic_across_windows", Periodic(30000)});
        Bytes mixed = Text(20000);
        Bytes noise = Random(3000, 9);
        // The text resumes after the noise: bytes 9000 to 11999 are random, and the whole is 23000
        // bytes long.
        mixed.insert(mixed.begin() + 9000, noise.begin(), noise.end());
        v.push_back({"text_with_noise", mixed});
        return v;
    }();
    return inputs;
}

const Bytes &InputNamed(const std::string &name) {
    for (const auto &in : CodecInputs())
        if (in.name == name) return in.bytes;
    // ADD_FAILURE marks the test as failed but does not stop it, so a reference must still be
    // returned. The empty static outlives the call.
    ADD_FAILURE() << "no input named " << name;
    static const Bytes none;
    return none;
}

ScratchDir::ScratchDir(const std::string &label) {
    std::string base = std::string(PROJECT_BINARY_DIR) + "/tmp";
    std::filesystem::create_directories(base);
    // The label becomes part of one folder name, so it must not contain a slash.
    std::string pattern = base + "/" + label + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that ends
    // with a zero byte.
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) ADD_FAILURE() << "cannot create a scratch folder in " << base;
    path_ = buf.data();
}

ScratchDir::~ScratchDir() {
    // With an error code, remove_all reports file system errors instead of throwing them; an
    // exception leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    // Stream buffer iterators take the bytes raw, without skipping white space. A file that did
    // not open gives an empty result after the failure above.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

int RunShell(const std::string &command) {
    int status = std::system(command.c_str());
    // system returns a wait status, not an exit code. A shell ended by a signal has no exit code
    // and also gives -1.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool HaveProgram(const std::string &name) {
    return RunShell("command -v " + name + " >/dev/null 2>&1") == 0;
}

std::string Quote(const std::string &word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so this closes the quotes, adds an
            // escaped quote and opens them again: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

Bytes DecodeFromMemory(const Bytes &framed, uint32_t size) {
    using lh5::DecodingReader;
    // The reader is driven through static calls with no object, so the reset has to come before
    // the first NextByte and starts the one stream being read.
    EXPECT_EQ(DecodingReader::ResetFromMemory(framed.data(), uint32_t(framed.size())), 1);
    Bytes out(size);
    for (auto &b : out) b = DecodingReader::NextByte();
    return out;
}

Bytes DecodeFromFile(const std::string &path, uint32_t size, long offset, long *endOffset) {
    using lh5::DecodingReader;
    lh5::FileSource file;
    std::string error;
    if (!file.Open(path, &error)) {
        // On this path *endOffset is left as the caller set it.
        ADD_FAILURE() << "cannot open " << path << ": " << error;
        return {};
    }
    if (!file.Seek(uint64_t(offset))) ADD_FAILURE() << "cannot seek in " << path;
    EXPECT_EQ(DecodingReader::ResetFromSource(file), 1);
    Bytes out(size);
    DecodingReader::ReadBytes(size, out.data());
    // Read only after ReadBytes, since decoding is what moves the file position.
    if (endOffset) *endOffset = long(file.Position());
    return out;
}

void ExpectDecodesEverywhere(const Bytes &data, const Bytes &input, const std::string &name) {
    // Declared first, so the folder goes away on every way out, including the early return without
    // lhasa and the return inside ASSERT_EQ. The name ends up in file names too.
    ScratchDir scratch("decode-" + name);
    const std::string framed = scratch / (name + ".lh5");
    WriteFile(framed, Frame(data, uint32_t(input.size())));
    EXPECT_EQ(DecodeFromFile(framed, uint32_t(input.size())), input);
    if (!HaveProgram("lhasa")) return;
    const std::string archive = scratch / (name + ".lzh");
    // The archive header carries the CRC-16 and size of input, not of data, so lhasa's test
    // compares what it decodes with the original.
    WriteFile(archive, WriteArchive(name, "-lh5-", data, input, 1));
    EXPECT_EQ(RunShell("lhasa t " + Quote(archive) + " >/dev/null 2>&1"), 0);
    const std::string out = scratch / (name + ".out");
    // ASSERT_EQ leaves the function here, so a failed extraction is not followed by a comparison
    // with a partial file.
    ASSERT_EQ(RunShell("lhasa pq " + Quote(archive) + " > " + Quote(out) + " 2>/dev/null"), 0);
    EXPECT_EQ(ReadFile(out), input);
}

}  // namespace lh5test
