// Our encoder's streams, put into LHA archives as -lh5- members, must satisfy independent
// implementations: lhasa tests each archive good (it checks the CRC-16 of what it decodes) and
// extracts the original bytes; jlha extracts them all from one archive. And where the method
// leaves the dictionary before the first byte to convention, our decoder reads what lhasa reads.
#include <gtest/gtest.h>

#include "lh5/block_writer.h"
#include "lh5/encoder.h"
#include "tests/lh5/support.h"

namespace lh5test {
namespace {

const lh5::Options kModes[] = {lh5::Options{false}, lh5::Options{true}};

std::string MemberName(const std::string &input, const lh5::Options &mode) {
    return input + (mode.best ? ".best" : ".default");
}

TEST(Lh5EncoderPeers, LhasaTestsAndExtractsEveryStream) {
    if (!HaveProgram("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    ScratchDir scratch("lhasa");
    int level = 0;
    for (const lh5::Options &mode : kModes) {
        for (const auto &in : CodecInputs()) {
            const std::string name = MemberName(in.name, mode);
            SCOPED_TRACE(name);
            const Bytes data = lh5::Encode(in.bytes, mode);
            const std::string archive = scratch / (name + ".lzh");
            level ^= 1;  // both header levels
            WriteFile(archive, WriteArchive(name, "-lh5-", data, in.bytes, level));
            EXPECT_EQ(RunShell("lhasa t " + Quote(archive) + " >/dev/null 2>&1"), 0);
            const std::string out = scratch / (name + ".out");
            ASSERT_EQ(RunShell("lhasa pq " + Quote(archive) + " > " + Quote(out) + " 2>/dev/null"), 0);
            EXPECT_EQ(ReadFile(out), in.bytes);
        }
    }
}

TEST(Lh5EncoderPeers, LhasaAgreesOnTheDictionaryBeforeTheFirstByte) {
    if (!HaveProgram("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    ScratchDir scratch("lhasa-start");
    // One block of one symbol: a match of 5 bytes from 100 bytes before the first byte.
    Bytes data;
    lh5::BitWriter w(data);
    w.Put(16, 1);
    w.Put(10, 0);  // pre-tree: the single-symbol form
    w.Put(9, 0);
    w.Put(9, 256 + 5 - 3);
    w.Put(4, 0);
    w.Put(4, 7);
    w.Put(6, 35);
    w.Flush();
    const Bytes ours = DecodeFromMemory(Frame(data, 5), 5);
    // lhasa checks the CRC of what it decodes against the one in the header: ours.
    WriteFile(scratch / "a.lzh", WriteArchive("start", "-lh5-", data, ours, 0));
    EXPECT_EQ(RunShell("lhasa t " + Quote(scratch / "a.lzh") + " >/dev/null 2>&1"), 0);
    ASSERT_EQ(RunShell("lhasa pq " + Quote(scratch / "a.lzh") + " > " + Quote(scratch / "out")), 0);
    EXPECT_EQ(ReadFile(scratch / "out"), ours);
}

// Longer than the optimal parse's 128 KiB segments and the encoder's 256 KiB buffer, with the
// statistics changing on the way (a program, text, a program again): many blocks, paths that end
// at a segment's cut, prices carried across segments. Our reader and lhasa get the same bytes.
TEST(Lh5EncoderPeers, StreamsAcrossSegmentsAndBuffersDecodeEverywhere) {
    if (!HaveProgram("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    Bytes input = InputNamed("own_binary_120k");
    for (const char *name : {"text_60k", "records_50k", "text_60k", "own_binary_120k"}) {
        const Bytes &more = InputNamed(name);
        input.insert(input.end(), more.begin(), more.end());
    }
    ASSERT_GT(input.size(), size_t(3) << 17);
    for (const lh5::Options &mode : kModes) {
        const std::string name = MemberName("long", mode);
        SCOPED_TRACE(name);
        ExpectDecodesEverywhere(lh5::Encode(input, mode), input, name);
    }
}

TEST(Lh5EncoderPeers, JlhaExtractsEveryStream) {
    if (!HaveProgram("jlha")) GTEST_SKIP() << "jlha is not installed";
    ScratchDir scratch("jlha-x");
    // One archive of all members (each member's bytes without the archive's closing 0), so the
    // Java start-up is paid once.
    Bytes archive;
    for (const lh5::Options &mode : kModes) {
        for (const auto &in : CodecInputs()) {
            Bytes one = WriteArchive(MemberName(in.name, mode), "-lh5-", lh5::Encode(in.bytes, mode),
                                     in.bytes, 1);
            archive.insert(archive.end(), one.begin(), one.end() - 1);
        }
    }
    archive.push_back(0);
    WriteFile(scratch / "all.lzh", archive);
    ASSERT_EQ(RunShell("cd " + Quote(scratch.path()) + " && mkdir out && jlha xw=out all.lzh >/dev/null 2>&1"), 0);
    for (const lh5::Options &mode : kModes) {
        for (const auto &in : CodecInputs()) {
            const std::string name = MemberName(in.name, mode);
            EXPECT_EQ(ReadFile(scratch / ("out/" + name)), in.bytes) << name;
        }
    }
}

}  // namespace
}  // namespace lh5test
