// The pieces of kestrel lsp on their own: columns in UTF-8 and UTF-16, the client's edits of a
// document's lines, the framing of messages, and the delta edit between two token results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "kestrel/lsp/document_text.h"
#include "kestrel/lsp/message_framing.h"
#include "kestrel/lsp/position_encoding.h"
#include "kestrel/lsp/semantic_tokens.h"

namespace kestrel::lsp {
namespace {

// The rows pair byte offsets with UTF-16 columns at each character's start and at the line's end,
// and each is checked in both directions. The emoji takes bytes 3 to 6 and units 2 and 3, so byte
// 7 is unit 4. The literal is split before the b because b is a hex digit and would otherwise join
// the \xFF escape.
TEST(LspColumns, Utf16AndUtf8AgainstBytes) {
    // "a" 1 byte 1 unit, "é" 2 bytes 1 unit, the emoji 4 bytes 2 units, "\xff" (no UTF-8) 1 and 1.
    const std::string line = "a\xC3\xA9\xF0\x9F\x98\x80\xFF" "b";
    struct Case {
        size_t byte;
        size_t utf16;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {7, 4}, {8, 5}, {9, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(clientColumn(line, c.byte, PositionEncoding::Utf16), c.utf16) << c.byte;
        EXPECT_EQ(byteColumn(line, c.utf16, PositionEncoding::Utf16), c.byte) << c.utf16;
        // A UTF-8 column is the byte offset itself, so at a character's start both directions
        // return the number they were given.
        EXPECT_EQ(clientColumn(line, c.byte, PositionEncoding::Utf8), c.byte);
        EXPECT_EQ(byteColumn(line, c.byte, PositionEncoding::Utf8), c.byte);
    }
    // Inside a character: its start. Past the end: the end.
    EXPECT_EQ(byteColumn(line, 3, PositionEncoding::Utf16), 3u);  // between the surrogates
    // Byte 5 is the third byte of the emoji, which starts at 3.
    EXPECT_EQ(byteColumn(line, 5, PositionEncoding::Utf8), 3u);
    EXPECT_EQ(byteColumn(line, 99, PositionEncoding::Utf16), line.size());
    // The offset is held to the line's 9 bytes, which make 6 units.
    EXPECT_EQ(clientColumn(line, 99, PositionEncoding::Utf16), 6u);
    // A lead byte whose continuation is cut off is one character.
    EXPECT_EQ(clientColumn("\xE2\x82", 2, PositionEncoding::Utf16), 2u);
}

// Each row edits a fresh document, so no row depends on another. Positions outside the text are
// expected to be clamped and reversed ones swapped: from column 3 back to column 1 of "abcd"
// removes "bc".
TEST(LspDocumentText, EditsAsTheClientMeansThem) {
    struct Case {
        const char* what;
        std::string text;
        // Line and column, both counted from 0; the column is in units of the row's encoding,
        // which is why the same place after the emoji is 2 in UTF-16 and 4 in UTF-8.
        Position start, end;
        std::string inserted;
        PositionEncoding encoding;
        std::string expected;
        size_t firstChanged;
    } cases[] = {
        {"insert inside a line", "ab\ncd\n", {1, 1}, {1, 1}, "X", PositionEncoding::Utf16,
         "ab\ncXd\n", 1},
        {"delete across lines", "ab\ncd\nef", {0, 1}, {2, 1}, "", PositionEncoding::Utf16, "af",
         0},
        {"insert lines", "ab", {0, 1}, {0, 1}, "1\n2\n", PositionEncoding::Utf16, "a1\n2\nb", 0},
        {"a line end kept as it was", "ab\r\ncd", {0, 0}, {0, 2}, "x", PositionEncoding::Utf16,
         "x\r\ncd", 0},
        {"a CR LF removed", "ab\r\ncd", {0, 2}, {1, 0}, "", PositionEncoding::Utf16, "abcd", 0},
        {"a lone CR is a line end", "a\rb\nc", {1, 0}, {1, 1}, "B", PositionEncoding::Utf16,
         "a\rB\nc", 1},
        {"past a line's end", "ab\ncd", {0, 9}, {0, 9}, "!", PositionEncoding::Utf16, "ab!\ncd",
         0},
        {"past the last line", "ab\ncd", {7, 0}, {9, 0}, "!", PositionEncoding::Utf16, "ab\ncd!",
         1},
        {"start after end", "abcd", {0, 3}, {0, 1}, "", PositionEncoding::Utf16, "ad", 0},
        {"after an emoji in UTF-16", "\xF0\x9F\x98\x80x", {0, 2}, {0, 3}, "y",
         PositionEncoding::Utf16, "\xF0\x9F\x98\x80y", 0},
        {"after an emoji in UTF-8", "\xF0\x9F\x98\x80x", {0, 4}, {0, 5}, "y",
         PositionEncoding::Utf8, "\xF0\x9F\x98\x80y", 0},
        {"the whole text", "ab\ncd\n", {0, 0}, {size_t(-1), 0}, "z", PositionEncoding::Utf16,
         "z", 0},
    };
    for (const Case& c : cases) {
        DocumentText text(c.text);
        EXPECT_EQ(text.replace(c.start, c.end, c.inserted, c.encoding), c.firstChanged) << c.what;
        EXPECT_EQ(text.text(), c.expected) << c.what;
        // A document built afresh from the expected text splits it into lines anew. Comparing
        // counts catches an edit whose text is right but whose stored lines are not, such as an
        // inserted line end left inside a line.
        EXPECT_EQ(text.lineCount(), DocumentText(c.expected).lineCount()) << c.what;
    }
    // Lines as clients count them: a text that ends with a line end has an empty last line.
    DocumentText ended("a\nb\n");
    // The lines are "a", "b" and the empty one after the last line end.
    ASSERT_EQ(ended.lineCount(), 3u);
    EXPECT_EQ(ended.line(1), std::optional<std::string_view>("b"));
    // Index 3 equals the line count, so it is the first one with no line; the empty last line is
    // index 2.
    EXPECT_EQ(ended.line(3), std::nullopt);
}

// Frames written into a pipe by another thread, read back.
std::vector<Frame> framesOf(const std::string& bytes) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    // A pipe holds a limited amount, so a write from the reading thread could block with nobody to
    // drain it. The thread closes the write end when done; without that the reader would wait for
    // more bytes instead of reaching the end.
    std::thread writer([&] {
        EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(ends[1]);
    });
    FrameReader reader(ends[0]);
    std::vector<Frame> frames;
    // The End frame stops the loop and is not stored, so input cut off inside a frame gives an
    // empty list rather than a partial message.
    for (Frame frame = reader.next(); frame.kind != Frame::Kind::End; frame = reader.next())
        frames.push_back(frame);
    // The thread uses bytes and ends by reference, so it must finish before they go; destroying a
    // thread that was not joined would also end the program.
    writer.join();
    ::close(ends[0]);
    return frames;
}

// The rows fix how the reader recovers: a header block without a usable length yields one
// BadHeader with an empty body, and reading goes on after its blank line, so the good frame behind
// it still arrives. Bodies are taken by length alone, so three line ends make a body of 6 bytes.
TEST(LspFraming, HeadersBodiesAndFaults) {
    using Kind = Frame::Kind;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<Kind, std::string>> frames;  // kind and body
    } cases[] = {
        {"two frames, another header field, a name in lower case",
         "Content-Length: 2\r\nContent-Type: x\r\n\r\n{}content-length: 3\r\n\r\n[1]",
         {{Kind::Message, "{}"}, {Kind::Message, "[1]"}}},
        {"a stray line end between frames", "Content-Length: 1\r\n\r\n1\r\nContent-Length: 1\r\n\r\n2",
         {{Kind::Message, "1"}, {Kind::Message, "2"}}},
        {"a body with line ends in it", "Content-Length: 6\r\n\r\n\r\n\r\n\r\n",
         {{Kind::Message, "\r\n\r\n\r\n"}}},
        {"no length, then a good frame", "X: 1\r\n\r\nContent-Length: 1\r\n\r\n7",
         {{Kind::BadHeader, ""}, {Kind::Message, "7"}}},
        {"a negative length", "Content-Length: -1\r\n\r\n", {{Kind::BadHeader, ""}}},
        {"a frame cut short", "Content-Length: 10\r\n\r\n12345", {}},
        {"a header cut short", "Content-Len", {}},
    };
    for (const Case& c : cases) {
        std::vector<Frame> frames = framesOf(c.bytes);
        // A fatal check, because the loop below indexes c.frames by the number of frames read.
        ASSERT_EQ(frames.size(), c.frames.size()) << c.what;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].kind, c.frames[i].first) << c.what;
            EXPECT_EQ(frames[i].body, c.frames[i].second) << c.what;
        }
    }
}

// A semantic token is five integers, and start and deleteCount count integers, not tokens. In the
// row where a length changes, the arrays differ only at index 7, inside the second token, so the
// edit covers indexes 5 to 9. Unchanged data expects an edit at the end, 10, that deletes nothing.
TEST(LspTokensEdit, OneEditOfWholeTokens) {
    using Data = std::vector<uint32_t>;
    struct Case {
        const char* what;
        Data before, after;
        size_t start, deleteCount;  // the smallest edit of whole tokens
    } cases[] = {
        {"nothing changed", {0, 1, 2, 3, 0, 1, 0, 2, 3, 0}, {0, 1, 2, 3, 0, 1, 0, 2, 3, 0}, 10, 0},
        {"a token's length", {0, 1, 2, 3, 0, 1, 0, 2, 3, 0, 0, 5, 1, 1, 0},
         {0, 1, 2, 3, 0, 1, 0, 4, 3, 0, 0, 5, 1, 1, 0}, 5, 5},
        {"a token added at the end", {0, 1, 2, 3, 0}, {0, 1, 2, 3, 0, 2, 0, 1, 1, 0}, 5, 0},
        {"all gone", {0, 1, 2, 3, 0}, {}, 0, 5},
        // Equal integers across a token's boundary do not shift the edit off the tokens.
        {"a head that ends inside a token", {0, 0, 1, 1, 0, 0, 2, 2, 2, 0},
         {0, 0, 1, 1, 0, 0, 2, 3, 2, 0}, 5, 5},
    };
    for (const Case& c : cases) {
        TokensEdit edit = tokensEdit(c.before, c.after);
        EXPECT_EQ(edit.start, c.start) << c.what;
        EXPECT_EQ(edit.deleteCount, c.deleteCount) << c.what;
        EXPECT_EQ(edit.data.size() % 5, 0u) << c.what;
        // The edit is applied as a client would: erase at the old indexes, then insert at the same
        // start, which the erase leaves valid. This checks the replacement data, which the start
        // and count alone do not.
        Data applied = c.before;
        applied.erase(applied.begin() + static_cast<long>(edit.start),
                      applied.begin() + static_cast<long>(edit.start + edit.deleteCount));
        applied.insert(applied.begin() + static_cast<long>(edit.start), edit.data.begin(),
                       edit.data.end());
        EXPECT_EQ(applied, c.after) << c.what;
    }
    // Text already in the string shows that the array is appended and nothing is overwritten.
    std::string out = "x";
    // The last value is the largest 32-bit unsigned number, which would come out as -1 if it
    // passed through a signed 32-bit type.
    appendJsonArray(out, {0, 7, 4294967295u});
    EXPECT_EQ(out, "x[0,7,4294967295]");
}

}  // namespace
}  // namespace kestrel::lsp
