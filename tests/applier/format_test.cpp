// The update file layout, the checksum, the password rotation, record paths, and the console
// primitives and message table.
#include <gtest/gtest.h>

#include <random>

#include "applier/console.h"
#include "applier/tree_path.h"
#include "applier/update_format.h"
#include "applier_fixture.h"

namespace applier_test {
namespace {

// Pins down the byte-level rules the engine rests on: the checksum, the password bytes, the header
// and record layout, path conversion and exact console output. The checksum and layout tests
// compare the engine with separate test helpers, so a change made on one side alone fails here.
// The console tests use the ApplierTest fixture and compare its captured output byte for byte.
// Texts can be looked up or printed only once the message table is loaded, so the tests that need
// them assert LoadMessageTable first.
TEST(ApplierChecksum, KnownValuesAndChunkedEqualsBytewise) {
    EXPECT_EQ(applier::ContentChecksum(0, nullptr, 0), 0);
    EXPECT_EQ(applier::ContentChecksum(0, reinterpret_cast<const uint8_t *>("abc"), 3), 29798);
    // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
    std::mt19937 random(7);
    std::string data(1001, '\0');
    for (char &c : data) c = static_cast<char>(random());
    // Every split point and odd length must give the plain byte-by-byte value.
    for (size_t length : {0, 1, 3, 4, 5, 7, 8, 1000, 1001}) {
        std::string part = data.substr(0, length);
        const uint8_t *p = reinterpret_cast<const uint8_t *>(part.data());
        uint16_t whole = applier::ContentChecksum(0, p, static_cast<uint32_t>(length));
        EXPECT_EQ(whole, Checksum(part)) << length;
        // The cut is at a third: 8 splits into 2 and 6, 1000 into 333 and 667. An odd first part
        // makes the second call start at an odd offset with a carried-in checksum, and lengths 0
        // and 1 give an empty first part.
        uint32_t half = static_cast<uint32_t>(length / 3);
        uint16_t split = applier::ContentChecksum(applier::ContentChecksum(0, p, half), p + half,
                                                  static_cast<uint32_t>(length) - half);
        EXPECT_EQ(split, whole) << length;
    }
}

TEST(ApplierPasswordRotation, RestoresEveryByteAndKeepsNul) {
    // A round trip over all 256 values also proves that no two bytes share an encoding. As 0
    // encodes to 0, no other byte can become a NUL and cut an encoded password short.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(applier::DecodePasswordByte(applier::EncodePasswordByte(uint8_t(c))), c);
    EXPECT_EQ(applier::EncodePasswordByte(0), 0);
    EXPECT_NE(applier::EncodePasswordByte('a'), 'a');
}

// The engine's parser against the test writer, which spells the offsets out on its own.
TEST(ApplierUpdateLayout, ParsesWhatTheWriterLaysOut) {
    Update update;
    update.flags = 0x1F;
    update.title = std::string(67, 'T');  // no NUL of its own
    update.password = "pw";
    Record r = UpdateRecord("old\\a.txt", "a.bak", "a.txt", "one", "two", Patch().End());
    r.writeTime = 0x1234;
    r.writeDate = 0x5678;
    // Four different bytes, so a swapped byte order shows up in the parsed value. The size need
    // not match the data, because this test parses the record without applying it.
    r.newSize = 0x01020304;
    update.records.push_back(r);
    std::string layout = update.Layout();
    // The header takes 97 bytes, the record 405, and the patch, which is only its end marker, 3.
    ASSERT_EQ(layout.size(), 97u + 405u + 3u);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(layout.data());

    applier::UpdateFileHeader header;
    applier::ParseHeader(bytes, &header);
    EXPECT_EQ(header.recordCount, 1);
    EXPECT_EQ(header.flags, 0x1F);
    // Building the string from header.title reads up to the first NUL, so this holds only if the
    // parser puts one after a title that fills its field.
    EXPECT_EQ(std::string(header.title), std::string(67, 'T'));
    EXPECT_EQ(applier::DecodePasswordByte(uint8_t(header.password[0])), 'p');
    EXPECT_EQ(header.password[2], '\0');

    applier::UpdateRecord record;
    applier::ParseRecord(bytes + 97, &record);
    EXPECT_EQ(record.opType, applier::OpUpdate);
    EXPECT_STREQ(record.oldName, "old\\a.txt");
    EXPECT_STREQ(record.backupName, "a.bak");
    EXPECT_STREQ(record.newName, "a.txt");
    EXPECT_EQ(record.oldChecksum, Checksum("one"));
    EXPECT_EQ(record.newChecksum, Checksum("two"));
    EXPECT_EQ(record.newSize, 0x01020304u);
    EXPECT_EQ(record.writeTime, 0x1234);
    EXPECT_EQ(record.writeDate, 0x5678);
    // The offset counts from the start of the layout, not from the record: 97 + 405 + 3 = 505,
    // which here is also the end of the data.
    EXPECT_EQ(record.nextRecordOffset, 97u + 405u + 3u);

    uint8_t stored[405];
    applier::StoreRecord(record, stored);
    // Storing must undo parsing exactly. The explicit length makes the comparison cover all 405
    // bytes, including NULs inside the name fields.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(stored), 405), layout.substr(97, 405));
}

// Either separator splits a name, and leading ones are dropped. A component that is exactly ".."
// is refused even where the path would stay inside the tree, as in "sub/../a.txt", while "..." and
// "a..b" are ordinary names. A name with nothing left after its separators is refused too.
TEST(ApplierTreePath, RefusesWhatLeavesTheTree) {
    struct Case {
        const char *given;
        const char *host;  // nullptr: refused
    } cases[] = {
        {"a.txt", "a.txt"},
        {"sub\\a.txt", "sub/a.txt"},
        {"\\a.txt", "a.txt"},           // the top of the tree, not the root
        {"\\\\sub\\a.txt", "sub/a.txt"},
        {"/etc/passwd", "etc/passwd"},  // "/" separates too, and is no way out
        {"..\\a.txt", nullptr},
        {"sub\\..\\..\\a.txt", nullptr},
        {"sub/../a.txt", nullptr},
        {"sub\\..", nullptr},
        {"C:\\a.txt", nullptr},
        {"c:a.txt", nullptr},
        {"", nullptr},
        {"\\", nullptr},
        {"...\\a", ".../a"},
        {"a..b", "a..b"},
    };
    for (const Case &c : cases) {
        char out[applier::kHostPathSize];
        int ok = applier::ToHostPath(c.given, out);
        if (c.host) {
            EXPECT_EQ(ok, 1) << c.given;
            EXPECT_STREQ(out, c.host) << c.given;
        } else {
            EXPECT_EQ(ok, 0) << c.given;
        }
    }
    char out[applier::kHostPathSize];
    // The limit is 127 characters plus the terminating NUL; one more is refused, not cut short.
    EXPECT_EQ(applier::ToHostPath(std::string(127, 'n').c_str(), out), 1);
    EXPECT_EQ(applier::ToHostPath(std::string(128, 'n').c_str(), out), 0);
}

using ApplierConsole = ApplierTest;

TEST_F(ApplierConsole, MessageTableHoldsTheFixedTexts) {
    ASSERT_EQ(applier::LoadMessageTable(), 1);
    struct Fixed {
        int index;
        const char *text;
    } fixed[] = {
        {0, "\r\nMendwell! Version 1.00 Software Maintenance System"},
        {1, " (OS/2 32-bit version)"},
        {7, "\r\n\r\nInvalid Password ... Aborting Update ...\r\n"},
        {8, "\r\nVerifying "},
        {9, "\xF0\xF0\xF0>> Verified!"},
        {10, "\xF0\xF0\xF0>> Up To Date!"},
        {11, "\xF0\xF0\xF0>> Invalid File!"},
        {12, "\r\n\r\nInvalid or Missing Files ... Aborting Update ...\r\n"},
        {13, "\r\nCreating Directory "},
        {14, "\r\nDeleting Directory "},
        {15, "\r\nAdding    "},
        {16, "\r\nDeleting  "},
        {21, "\r\nUpdating  "},
        {22, "\xF0\xF0\xF0>> Successful!"},
        {23, "\xF0\xF0\xF0>> Unable to add new file!"},
        {24, "\xF0\xF0\xF0>> Updated file is corrupt!"},
        {25, "\r\n\r\n\r\nUpdate Complete!\r\n"},
        {26, "\r\nDirectories Added ....."},
        {27, "\r\nDirectories Deleted ..."},
        {28, "\r\nFiles Added ..........."},
        {29, "\r\nFiles Deleted ........."},
        {30, "\r\nFiles Updated ........."},
        {31, "\r\nFiles Up To Date ......"},
        {32, "\r\n\r\nUnable to Update the following files:\r\n"},
        {33, "\r\n\r\nUnable to Open Update File ... Aborting Update ...\r\n"},
    };
    // Compares whole strings, so the padding spaces and dots that align the console columns count
    // as well.
    for (const Fixed &f : fixed) EXPECT_STREQ(applier::MessageText(int16_t(f.index)), f.text) << f.index;
    // The banner lines of our own wording keep the line structure.
    std::string line2 = applier::MessageText(2), line3 = applier::MessageText(3);
    EXPECT_EQ(line2.substr(0, 2), "\r\n");
    EXPECT_EQ(line3.substr(0, 2), "\r\n");
    EXPECT_EQ(line3.substr(line3.size() - 2), "\r\n");
}

// Counts are padded with zeros to eight digits and get no trailing space, while messages, texts
// and new lines each get one. Message 8 therefore ends in two spaces, its own and the added one.
// Indexes on either side of the table, -1 and 34, print nothing.
TEST_F(ApplierConsole, PrimitivesWriteExactBytes) {
    ASSERT_EQ(applier::LoadMessageTable(), 1);
    struct Case {
        void (*print)();
        std::string bytes;
    } cases[] = {
        {[] { applier::PrintCount(65535); }, "00065535"},
        {[] { applier::PrintCount(3); }, "00000003"},
        {[] { applier::PrintCount(0); }, "00000000"},
        {[] { applier::PrintMessage(-1); }, ""},
        {[] { applier::PrintMessage(34); }, ""},
        {[] { applier::PrintMessage(8); }, "\r\nVerifying  "},
        {[] { applier::PrintNewLine(); }, "\r\n "},
        {[] { applier::PrintText("name"); }, "name "},
    };
    for (const Case &c : cases) {
        layer.ClearConsole();
        c.print();
        EXPECT_EQ(Console(), c.bytes);
    }
}

TEST_F(ApplierConsole, DamagedResourceEndsTheRunWithoutMessages) {
    static const uint8_t broken[] = {5, 0, 0, 0, 200, 0, 0, 0, 1, 2, 3, 4, 5};
    applier::SetMessageResource(broken, sizeof broken);
    EXPECT_EQ(applier::LoadMessageTable(), 0);
    // A failed load must leave no text to look up.
    EXPECT_EQ(applier::MessageText(0), nullptr);
    // The run ends with -2 before the file name matters, and the one line printed cannot come from
    // the table that failed to load.
    EXPECT_EQ(RunEngineOnFile("whatever"), -2);
    EXPECT_EQ(Console(), "\r\nAPPLIER: the message table is missing or damaged\r\n");
}

}  // namespace
}  // namespace applier_test
