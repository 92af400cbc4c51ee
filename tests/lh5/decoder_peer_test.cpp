// Members that an independent -lh5- archiver (jlha) wrote, framed with their two sizes, must
// decode byte for byte through APPLIER's reader: from memory, from a file (reading nothing past
// the compressed data), and again after a reset in the middle of the stream.

#include <map>

#include <gtest/gtest.h>

#include "lh5/decoding_reader.h"
#include "lh5/file_source.h"
#include "tests/lh5/support.h"

namespace lh5test {
namespace {

using lh5::DecodingReader;

class Lh5JlhaMembers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!HaveProgram("jlha")) return;
        scratch_ = new ScratchDir("jlha");
        std::string names;
        for (const auto &in : CodecInputs()) {
            WriteFile(*scratch_ / in.name, in.bytes);
            names += " " + Quote(in.name);
        }
        // Level-1 headers, method -lh5-; jlha stores what does not shrink as -lh0-.
        std::string cmd = "cd " + Quote(scratch_->path()) + " && jlha c1o5q all.lzh" + names +
                          " >/dev/null 2>&1";
        ASSERT_EQ(RunShell(cmd), 0) << cmd;
        for (auto &m : ReadArchive(ReadFile(*scratch_ / "all.lzh"))) members_[m.name] = m;
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
        members_.clear();
    }
    void SetUp() override {
        if (!HaveProgram("jlha")) GTEST_SKIP() << "jlha is not installed";
    }

    static ScratchDir *scratch_;
    static std::map<std::string, LhaMember> members_;
};

ScratchDir *Lh5JlhaMembers::scratch_ = nullptr;
std::map<std::string, LhaMember> Lh5JlhaMembers::members_;

TEST_F(Lh5JlhaMembers, ArchiveHoldsEveryInputWithItsCrc) {
    for (const auto &in : CodecInputs()) {
        SCOPED_TRACE(in.name);
        auto it = members_.find(in.name);
        ASSERT_NE(it, members_.end());
        EXPECT_EQ(it->second.originalSize, in.bytes.size());
        EXPECT_EQ(it->second.crc, Crc16(in.bytes.data(), in.bytes.size()));
        // Everything that compresses at all must come out as -lh5-, or the decoding tests below
        // would prove little.
        if (in.bytes.size() >= 8192 && in.name.find("random") == std::string::npos) {
            EXPECT_EQ(it->second.method, "-lh5-");
        }
    }
}

TEST_F(Lh5JlhaMembers, DecodeFromMemoryAndFile) {
    int decoded = 0;
    for (const auto &in : CodecInputs()) {
        SCOPED_TRACE(in.name);
        const LhaMember &m = members_.at(in.name);
        if (m.method != "-lh5-") continue;
        ++decoded;
        const uint32_t size = uint32_t(in.bytes.size());
        Bytes framed = Frame(m.data, size);
        if (m.data.size() <= DecodingReader::kInputSize) {
            EXPECT_EQ(DecodeFromMemory(framed, size), in.bytes);
            EXPECT_EQ(DecodingReader::Consumed(), size);
            EXPECT_EQ(DecodingReader::Damaged(), 0);
        }

        // In a file, behind other bytes and followed by bytes that must never be read.
        Bytes file = framed;
        file.insert(file.begin(), 100, 0xAA);
        file.insert(file.end(), 5000, 0x55);
        const std::string path = *scratch_ / (in.name + ".framed");
        WriteFile(path, file);
        long endOffset = 0;
        EXPECT_EQ(DecodeFromFile(path, size, 100, &endOffset), in.bytes);
        EXPECT_EQ(DecodingReader::Consumed(), size);
        EXPECT_EQ(DecodingReader::Damaged(), 0);
        EXPECT_EQ(endOffset, long(100 + framed.size()));
    }
    EXPECT_GE(decoded, 8);
}

TEST_F(Lh5JlhaMembers, ResetInTheMiddleRestartsTheStream) {
    for (const char *name : {"text_60k", "own_binary_120k", "periodic_across_windows"}) {
        SCOPED_TRACE(name);
        const LhaMember &m = members_.at(name);
        ASSERT_EQ(m.method, "-lh5-");
        const Bytes &original = InputNamed(name);
        const std::string path = *scratch_ / (std::string(name) + ".rewind");
        WriteFile(path, Frame(m.data, m.originalSize));

        lh5::FileSource file;
        std::string error;
        ASSERT_TRUE(file.Open(path, &error)) << error;
        ASSERT_EQ(DecodingReader::ResetFromSource(file), 1);
        Bytes first(m.originalSize / 2 + 77);
        DecodingReader::ReadBytes(uint32_t(first.size()), first.data());
        ASSERT_TRUE(file.Seek(0));
        ASSERT_EQ(DecodingReader::ResetFromSource(file), 1);
        EXPECT_EQ(DecodingReader::Consumed(), 0u);
        Bytes again(m.originalSize);
        for (auto &b : again) b = DecodingReader::NextByte();
        EXPECT_TRUE(std::equal(first.begin(), first.end(), original.begin()));
        EXPECT_EQ(again, original);
        EXPECT_EQ(DecodingReader::Damaged(), 0);
    }
}

}  // namespace
}  // namespace lh5test
