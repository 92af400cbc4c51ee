// kestrel view's input as it changes under the viewer: a file rewritten or cut short while it is
// shown, and streams read as they come with long lines held only in part.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "kestrel/line_stream.h"
#include "kestrel/mapped_text.h"
#include "kestrel/stream_reader.h"
#include "process_runner.h"

namespace kestrel_test {
namespace {

std::string numberedLines(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + "\n";
    return text;
}

std::unique_ptr<kestrel::MappedText> openText(const std::filesystem::path& path) {
    std::string error;
    auto text = kestrel::MappedText::open(path.string(), error);
    EXPECT_TRUE(text) << error;
    return text;
}

// The index of the old text (5,000 line starts) must not survive a rewrite that left the file
// as long or longer: its line ends are no longer where it found them.
TEST(MappedTextReload, ForgetsTheLinesOfARewrittenFile) {
    ScratchDir dir;
    writeFile(dir / "f.txt", numberedLines(5000));
    auto text = openText(dir / "f.txt");
    ASSERT_EQ(text->lineCount(), 5000);
    ASSERT_TRUE(text->lineStart(4999));
    writeFile(dir / "f.txt", std::string(text->bytes().size() + 10000, 'x'));
    ASSERT_TRUE(text->reload());
    EXPECT_EQ(text->lineCount(), 1);
    EXPECT_FALSE(text->lineStart(4999));
    EXPECT_EQ(text->line(0)->size(), text->bytes().size());
    EXPECT_FALSE(text->reload());  // nothing changed since
}

// A file cut short under its mapping: the pages past the new end read as zeros instead of
// killing the process, and the text says so until it is mapped again.
TEST(MappedTextReload, SurvivesAFileThatShrinksUnderItsMapping) {
    ScratchDir dir;
    const std::string lines = numberedLines(400000);  // about 4.5 MB
    writeFile(dir / "f.txt", lines);
    auto text = openText(dir / "f.txt");
    ASSERT_TRUE(text->lineStart(5000));
    ASSERT_EQ(::truncate((dir / "f.txt").c_str(), 100), 0);
    // Reading far past the new end touches lost pages.
    text->lineCount();
    auto late = text->line(300000);
    (void)late;
    EXPECT_TRUE(text->faulted());
    ASSERT_TRUE(text->reload());
    EXPECT_FALSE(text->faulted());
    EXPECT_EQ(text->bytes(), lines.substr(0, 100));
    EXPECT_EQ(text->lineCount(), 14);  // 13 whole lines and the start of the fourteenth
}

// A pipe's bytes as a StreamReader holds them.
struct PipeInput {
    PipeInput() { EXPECT_EQ(::pipe(fds), 0); }
    ~PipeInput() {
        if (fds[1] >= 0) ::close(fds[1]);
    }
    void write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    }
    void close() {
        ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2];
};

TEST(StreamReader, HoldsALineOnlyUpToItsBoundAndMarksItCut) {
    PipeInput input;
    kestrel::StreamReader reader(input.fds[0], true);
    std::string error;
    const size_t longLine = kestrel::kLineHeadBytes * 3 + 5;
    // Written and read in turns, as a pipe gives it (a pipe holds less than the long line).
    std::string bytes = "short\n" + std::string(longLine, 'a') + "\nafter\n";
    for (size_t at = 0; at < bytes.size(); at += 4096) {
        input.write(bytes.substr(at, 4096));
        reader.pump(1000, 1 << 20, error);
    }
    input.close();
    while (!reader.ended()) reader.pump(1000, 1 << 20, error);
    EXPECT_EQ(error, "");
    const std::string held(reader.data(), reader.size());
    EXPECT_EQ(held, "short\n" + std::string(kestrel::kLineHeadBytes, 'a') + "\nafter\n");
    EXPECT_EQ(reader.droppedBytes(), longLine - kestrel::kLineHeadBytes);
    EXPECT_FALSE(reader.isCut(0));
    EXPECT_TRUE(reader.isCut(6));
    EXPECT_FALSE(reader.isCut(7 + kestrel::kLineHeadBytes));
}

// Input without line ends never grows past the bound, however much of it comes.
TEST(StreamReader, KeepsMemoryBoundedOnEndlessInputWithoutLineEnds) {
    int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zero, 0);
    kestrel::StreamReader reader(zero, true);
    std::string error;
    for (int round = 0; round < 64; ++round) reader.pump(0, 1 << 20, error);
    EXPECT_FALSE(reader.ended());
    EXPECT_EQ(reader.size(), kestrel::kLineHeadBytes);
    EXPECT_GE(reader.droppedBytes(), size_t{63} << 20);
    EXPECT_TRUE(reader.isCut(0));
}

// A stream shows the lines that have come; the last line counts once its first byte is there,
// and the count is final only at the end.
TEST(MappedTextStream, HasTheLinesThatCameSoFar) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    int writer = -1;
    std::unique_ptr<kestrel::MappedText> text;
    {
        // Opening a FIFO for reading waits for a writer: open the writer end without waiting.
        int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        writer = ::open((dir / "fifo").c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        text = openText(dir / "fifo");
        ::close(reader);
    }
    ASSERT_TRUE(text->streaming());
    ASSERT_EQ(::write(writer, "one\ntw", 6), 6);
    while (text->bytes().size() < 6) text->pump(1000);
    EXPECT_EQ(text->lineCount(), 2);
    EXPECT_EQ(*text->line(1), "tw");
    EXPECT_FALSE(text->line(2));
    EXPECT_FALSE(text->knownLineCount());
    ASSERT_EQ(::write(writer, "o\n", 2), 2);
    ::close(writer);
    while (text->streaming()) text->pump(1000);
    EXPECT_EQ(*text->line(1), "two");
    EXPECT_EQ(text->lineCount(), 2);
    EXPECT_EQ(text->knownLineCount(), 2);
    EXPECT_FALSE(text->line(2));
}

}  // namespace
}  // namespace kestrel_test
