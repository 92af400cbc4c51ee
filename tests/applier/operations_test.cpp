// The operations as written: patches of every command kind, the temporary file and its names,
// backups, adds, deletes, directories, passed-over records and write stamps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "applier_fixture.h"

namespace applier_test {
namespace {

using ApplierOperations = ApplierTest;

// Runs whole updates through the engine and checks three results: the returned status, the console
// transcript and the tree left behind. Each test fills the tree, builds an Update from records,
// calls RunEngine and compares. Applied gives the transcript of a run that reached its operations;
// Summary and kEnd follow it, with message 32 and the failed names between them when something
// failed. In these tests 0 means success, -4 that an operation failed, and -3 that a damaged
// update file stopped the run.
std::string Applied(const std::string &operations) {
    return Banner() + "\r\n \r\n \r\n " + operations;
}
// The same bytes as two PrintNewLine calls. They close the transcript of stopped runs as well as
// completed ones.
const std::string kEnd = "\r\n \r\n ";

TEST_F(ApplierOperations, PatchWithEveryCommandKindAndTheLongForm) {
    std::string old;
    // The letters repeat every 26 bytes, so a copy that starts a few bytes off gives different
    // text.
    for (int i = 0; i < 300; ++i) old += static_cast<char>('a' + i % 26);
    std::string inserted(70, 'I');
    // Skip 5, copy 100 (long form), insert 70 (long), replace 2 (long form with a small length),
    // copy 3, skip 10, copy the rest.
    Patch patch;
    // Positions in the old file: skip to 5, copy up to 105, insert without moving, replace two
    // bytes and move to 107, copy up to 110.
    patch.Skip(5).Copy(100).Insert(inserted).Long().Replace("RR").Copy(3);
    std::string expected = old.substr(5, 100) + inserted + "RR" + old.substr(107, 3);
    // Skipping 10 from 110 leads to 120, and the remaining 180 bytes end exactly at the old file's
    // end. The result has 100 + 70 + 2 + 3 + 180 = 355 bytes.
    patch.Skip(10).Copy(300 - 120).End();
    expected += old.substr(120);
    WriteFile("f.bin", old);
    Update update;
    update.records.push_back(UpdateRecord("f.bin", "f.old", "f.bin", old, expected, patch));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(Console(), Applied(Msg(8) + "f.bin " + Msg(21) + "f.bin " + Msg(22)) +
                             Summary(0, 0, 0, 0, 1, 0) + kEnd);
    EXPECT_EQ(ReadFile("f.bin"), expected);
    EXPECT_EQ(ReadFile("f.old"), old);
}

TEST_F(ApplierOperations, PatchOfOnlyTheEndMarkerGivesAnEmptyFile) {
    WriteFile("f.txt", "gone");
    Update update;
    update.flags = 0x04;
    // An empty result is valid output: the file stays, with no content, and is not treated as a
    // failed patch.
    update.records.push_back(UpdateRecord("f.txt", "f.bak", "f.txt", "gone", "", Patch().End()));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(ReadFile("f.txt"), "");
    EXPECT_FALSE(Exists("f.bak"));
}

TEST_F(ApplierOperations, CorruptResultLeavesNoTrace) {
    WriteFile("sub/f.txt", "old");
    Update update;
    update.flags = 0x10;
    // "bad" is as long as "new", so the length cannot give the fault away; the checksum has to.
    Record r = UpdateRecord("f.txt", "f.bak", "renamed.txt", "old", "new", Patch().Insert("bad").End());
    update.records.push_back(r);
    auto before = Snapshot();
    EXPECT_EQ(RunEngine(update), -4);
    // The new name is joined to the directory where the old file was found, so both the progress
    // line and the failure list show "sub\renamed.txt".
    EXPECT_EQ(Console(), Applied(Msg(8) + "f.txt " + Msg(21) + "sub\\renamed.txt " + Msg(24)) +
                             Summary(0, 0, 0, 0, 0, 0) + Msg(32) + "sub\\renamed.txt \r\n " + kEnd);
    EXPECT_EQ(Snapshot(), before);  // no temporary file, no new name, old file as it was
}

// With flag 0x10 the file is found in "sub". A plain backup name lands beside it, while a leading
// backslash places the backup at the top of the tree. 0x14 adds 0x04, which removes the backup
// after the swap.
TEST_F(ApplierOperations, BackupPlacesAndDeleteBackup) {
    struct Case {
        const char *what;
        uint16_t flags;
        const char *backupName;
        const char *backupAt;  // nullptr: no backup left
    } cases[] = {
        {"beside the found file", 0x10, "f.bak", "sub/f.bak"},
        {"at the top of the tree", 0x10, "\\f.bak", "f.bak"},
        {"deleted with DeleteBackup", 0x14, "f.bak", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case leaves an updated f.txt behind, whose content would no longer match the
        // record's old checksum.
        ClearTree();
        WriteFile("sub/f.txt", "old");
        Update update;
        update.flags = c.flags;
        update.records.push_back(UpdateRecord("f.txt", c.backupName, "f.txt", "old", "new", Patch().Insert("new").End()));
        EXPECT_EQ(RunEngine(update), 0);
        EXPECT_EQ(ReadFile("sub/f.txt"), "new");
        std::map<std::string, std::string> expected = {{"sub/", ""}, {"sub/f.txt", "new"}};
        if (c.backupAt) expected[c.backupAt] = "old";
        EXPECT_EQ(Snapshot(), expected);
    }
}

TEST_F(ApplierOperations, NewNameDifferentFromFoundName) {
    WriteFile("f.txt", "old");
    WriteFile("g.txt", "to be replaced");
    Update update;
    // The file already at the new name is replaced and gets no backup. The old content lives on
    // only as f.bak, so f.txt is gone afterwards.
    update.records.push_back(UpdateRecord("f.txt", "f.bak", "g.txt", "old", "new", Patch().Insert("new").End()));
    EXPECT_EQ(RunEngine(update), 0);
    std::map<std::string, std::string> expected = {{"f.bak", "old"}, {"g.txt", "new"}};
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(ApplierOperations, EmptyBackupNameKeepsNoBackup) {
    WriteFile("sub/f.txt", "old");
    WriteFile("sub/g.txt", "old");
    Update update;
    update.flags = 0x10;
    update.records.push_back(UpdateRecord("f.txt", "", "f.txt", "old", "new", Patch().Insert("new").End()));
    // With no backup name and a different new name, the old file stays where it is: g.txt keeps
    // "old" beside the new h.txt. The record before it simply replaces f.txt.
    update.records.push_back(UpdateRecord("g.txt", "", "h.txt", "old", "new", Patch().Insert("new").End()));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(Console(), Applied(Msg(8) + "f.txt " + Msg(21) + "sub\\f.txt " + Msg(22) + Msg(8) +
                                 "g.txt " + Msg(21) + "sub\\h.txt " + Msg(22)) +
                             Summary(0, 0, 0, 0, 2, 0) + kEnd);
    std::map<std::string, std::string> expected = {
        {"sub/", ""}, {"sub/f.txt", "new"}, {"sub/g.txt", "old"}, {"sub/h.txt", "new"}};
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(ApplierOperations, TemporaryNamesStepToTheFirstFree) {
    WriteFile("_UPDTEMP.AAA", "taken");
    WriteFile("_UPDTEMP.AAB", "taken too");
    WriteFile("f.txt", "old");
    Update update;
    update.records.push_back(UpdateRecord("f.txt", "f.bak", "f.txt", "old", "new", Patch().Insert("new").End()));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_NE(layer.Calls().find("replace f.txt"), std::string::npos);
    // The temporary name is gone by the end of the run, so only the call log can show that AAC was
    // chosen. The files already holding AAA and AAB must keep their content.
    EXPECT_NE(layer.Calls().find("create _UPDTEMP.AAC"), std::string::npos) << layer.Calls();
    std::map<std::string, std::string> expected = {
        {"_UPDTEMP.AAA", "taken"}, {"_UPDTEMP.AAB", "taken too"}, {"f.bak", "old"}, {"f.txt", "new"}};
    EXPECT_EQ(Snapshot(), expected);
}

// An add whose data is one byte short is damage found before anything changes; without it the
// others apply.
TEST_F(ApplierOperations, AddOneByteShortStopsTheRunBeforeAnyChange) {
    Update update;
    update.records.push_back(AddRecord("ok.txt", "twelve bytes"));
    Record shortOne = AddRecord("short.txt", "twelve bytes");
    // The record still announces 12 bytes, but only 11 follow.
    shortOne.data.pop_back();  // the data ends one byte before newSize
    update.records.push_back(shortOne);
    update.records.push_back(AddRecord("after.txt", "x"));
    WriteFile("short.txt", "was here");
    EXPECT_EQ(RunEngine(update), -3);
    EXPECT_EQ(Console(), Banner() + "\r\n \r\n " + Msg(4) + kEnd);
    // Even ok.txt, whose record is intact and comes first, was not written.
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"short.txt", "was here"}}));

    // Removes the short record and runs the same Update again, which shows that it alone stopped
    // the first run.
    update.records.erase(update.records.begin() + 1);
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(Console(), Applied(Msg(15) + "ok.txt " + Msg(22) + Msg(15) + "after.txt " + Msg(22)) +
                             Summary(0, 0, 2, 0, 0, 0) + kEnd);
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{
                              {"ok.txt", "twelve bytes"}, {"short.txt", "was here"}, {"after.txt", "x"}}));
}

TEST_F(ApplierOperations, DeletesAndDirectories) {
    WriteFile("old.txt", "x");
    MakeDir("empty");
    MakeDir("existing");
    Update update;
    update.records.push_back(DeleteRecord("old.txt"));
    update.records.push_back(DeleteRecord("never.txt"));  // not there: already as wanted
    update.records.push_back(AddDirectoryRecord("made"));
    update.records.push_back(AddDirectoryRecord("existing"));
    // Records are applied in order, so the directory made two records earlier is there for this
    // file.
    update.records.push_back(AddRecord("made\\in.txt", "inside"));
    update.records.push_back(DeleteDirectoryRecord("empty"));
    update.records.push_back(DeleteDirectoryRecord("absent"));
    EXPECT_EQ(RunEngine(update), 0);
    // Targets already in the wanted state count as successes. The summary takes directories added
    // and deleted, then files added, deleted, updated and up to date: 2, 2, 1, 2, 0, 0.
    EXPECT_EQ(Console(), Applied(Msg(16) + "old.txt " + Msg(22) + Msg(16) + "never.txt " + Msg(22) +
                             Msg(13) + "made " + Msg(22) + Msg(13) + "existing " + Msg(22) +
                             Msg(15) + "made\\in.txt " + Msg(22) + Msg(14) + "empty " + Msg(22) +
                             Msg(14) + "absent " + Msg(22)) +
                             Summary(2, 2, 1, 2, 0, 0) + kEnd);
    std::map<std::string, std::string> expected = {
        {"existing/", ""}, {"made/", ""}, {"made/in.txt", "inside"}};
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(ApplierOperations, UnknownRecordKindsArePassedOver) {
    Update update;
    // Takes both ends of the byte range and values next to known kinds. Such records print
    // nothing, count nowhere and do not fail the run, yet their data must be stepped over to reach
    // real.txt.
    for (uint8_t kind : {0, 5, 7, 255}) {
        Record r = AddRecord("never.txt", "data of a record that is no operation");
        r.opType = kind;
        update.records.push_back(r);
    }
    update.records.push_back(AddRecord("real.txt", "real"));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(Console(), Applied(Msg(15) + "real.txt " + Msg(22)) + Summary(0, 0, 1, 0, 0, 0) + kEnd);
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"real.txt", "real"}}));
}

TEST_F(ApplierOperations, ZeroRecordsAndUnusedData) {
    Update update;
    update.records.push_back(AddRecord("never.txt", "x"));
    // The header now announces no records although one follows. That is a normal, empty run,
    // unlike a count of 2 for three records, which is treated as damage.
    update.recordCount = 0;
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(Console(), Applied("") + Summary(0, 0, 0, 0, 0, 0) + kEnd);
    EXPECT_TRUE(Snapshot().empty());
}

TEST_F(ApplierOperations, ProducedFilesCarryTheRecordStamp) {
    // 2011-07-14 10:20:30 local time.
    uint16_t date = static_cast<uint16_t>(((2011 - 1980) << 9) | (7 << 5) | 14);
    // Seconds are stored in units of two, so an even value such as 30 comes back exactly.
    uint16_t time = static_cast<uint16_t>((10 << 11) | (20 << 5) | (30 / 2));
    struct tm local {};
    // struct tm counts years from 1900 and months from 0, so 111 is 2011 and 6 is July.
    local.tm_year = 111;
    local.tm_mon = 6;
    local.tm_mday = 14;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 30;
    // -1 lets mktime work out whether daylight saving time applies; a fixed value could put the
    // expected time an hour off.
    local.tm_isdst = -1;
    long long expected = static_cast<long long>(mktime(&local));

    WriteFile("f.txt", "old");
    Update update;
    Record add = AddRecord("added.txt", "a");
    add.writeDate = date;
    add.writeTime = time;
    Record patch = UpdateRecord("f.txt", "f.bak", "f.txt", "old", "new", Patch().Insert("new").End());
    patch.writeDate = date;
    patch.writeTime = time;
    update.records.push_back(add);
    update.records.push_back(patch);
    EXPECT_EQ(RunEngine(update), 0);
    // Both ways of producing a file, adding and patching, must set the stamp.
    EXPECT_EQ(ModifiedAt("added.txt"), expected);
    EXPECT_EQ(ModifiedAt("f.txt"), expected);
}

}  // namespace
}  // namespace applier_test
