// Finding and verifying update targets: depth-first search, dot directories, hidden files, case,
// up-to-date and invalid targets, and the verification pass that aborts before any change.
#include <dirent.h>
#include <gtest/gtest.h>

#include "applier_fixture.h"

namespace applier_test {
namespace {

using ApplierSearch = ApplierTest;

// Both versions are 12 bytes long and differ in the first 3 alone, so one short patch turns the
// old into the new and a whole-file comparison tells which of the two a run left behind.
const std::string kOld = "old version\n";
const std::string kNew = "new version\n";

// The patch supplies the 3 bytes "new" and copies the other 9, " version\n", from the old file,
// which makes the 12 bytes of kNew. The backup name is fixed, so backup.bak appears in the
// directory of whichever file was patched.
Record Patching(const std::string &name) {
    return UpdateRecord(name, "backup.bak", name, kOld, kNew, Patch().Replace(kNew.substr(0, 3)).Copy(9).End());
}

// Directories of the tree's top as the file system lists them.
std::vector<std::string> Listed(const std::string &dir) {
    // The names stay in readdir order, because the depth-first test must know which directory the
    // search meets first. Sorting them would lose that. Dropping names with a leading dot also
    // removes "." and "..".
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
}

// In these tests message 9 goes with a file holding the old version, 10 with one already at the
// new version, and 11 with a name for which no usable file was found.
std::string VerifyLine(const std::string &name, int message) {
    return Msg(8) + name + " " + Msg(message);
}

// A wrong version (b.txt) and an absent file (c.txt) get the same message 11, and both are listed
// at the end. The directory record stands before the patches, so the equal snapshots show that
// even records ahead of the first bad target were held back.
TEST_F(ApplierSearch, VerificationFailureAbortsAndChangesNothing) {
    WriteFile("a.txt", kOld);
    WriteFile("b.txt", "something else");
    Update update;
    update.flags = 0x08;
    update.records.push_back(AddDirectoryRecord("made"));
    update.records.push_back(Patching("a.txt"));
    update.records.push_back(Patching("b.txt"));
    update.records.push_back(Patching("c.txt"));
    update.records.push_back(DeleteRecord("a.txt"));
    auto before = Snapshot();
    EXPECT_EQ(RunEngine(update), -3);
    EXPECT_EQ(Console(), Banner() + "\r\n \r\n " + VerifyLine("a.txt", 9) + VerifyLine("b.txt", 11) +
                             VerifyLine("c.txt", 11) + Msg(12) + Msg(32) +
                             "b.txt \r\n c.txt \r\n " + "\r\n \r\n ");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ApplierSearch, VerificationPassesThenApplies) {
    WriteFile("a.txt", kOld);
    WriteFile("n.txt", kNew);
    Update update;
    update.flags = 0x08;
    update.records.push_back(Patching("a.txt"));
    update.records.push_back(Patching("n.txt"));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(Console(), Banner() + "\r\n \r\n " + VerifyLine("a.txt", 9) + VerifyLine("n.txt", 10) +
                             "\r\n " + Msg(8) + "a.txt " + Msg(21) + "a.txt " + Msg(22) +
                             VerifyLine("n.txt", 10) + Summary(0, 0, 0, 0, 1, 1) + "\r\n \r\n ");
    EXPECT_EQ(ReadFile("a.txt"), kNew);
    EXPECT_EQ(ReadFile("backup.bak"), kOld);
}

TEST_F(ApplierSearch, SubdirectoriesAreSearchedDepthFirst) {
    // Two top directories; a candidate deep in the first listed one wins over one directly in
    // the second, and a wrong-version file on the way does not stop the search.
    MakeDir("p");
    MakeDir("q");
    // The listing is taken while the top holds just the two directories; once t.txt is written
    // there, the list would have three names and the assertion below would fail.
    std::vector<std::string> top = Listed(tree);
    ASSERT_EQ(top.size(), 2u);
    const std::string first = top[0], second = top[1];
    WriteFile("t.txt", "neither version");
    WriteFile(first + "/x/y/t.txt", kOld);
    WriteFile(first + "/t.txt", "neither either");
    WriteFile(second + "/t.txt", kOld);
    Update update;
    update.flags = 0x10;
    update.records.push_back(Patching("t.txt"));
    EXPECT_EQ(RunEngine(update), 0);
    // The console shows the plain record name first and then the path where the file was found,
    // with backslashes, while the file helpers take the same path with forward slashes.
    std::string found = first + "\\x\\y\\t.txt";
    EXPECT_EQ(Console(), Banner() + "\r\n \r\n \r\n " + Msg(8) + "t.txt " + Msg(21) + found + " " +
                             Msg(22) + Summary(0, 0, 0, 0, 1, 0) + "\r\n \r\n ");
    EXPECT_EQ(ReadFile(first + "/x/y/t.txt"), kNew);
    EXPECT_EQ(ReadFile(first + "/x/y/backup.bak"), kOld);
    // This file also matches the old version, so its unchanged content proves that the search
    // ended at the first match and did not patch both.
    EXPECT_EQ(ReadFile(second + "/t.txt"), kOld);
    EXPECT_EQ(ReadFile("t.txt"), "neither version");
}

TEST_F(ApplierSearch, WhatTheSearchPassesOver) {
    // The name "..x" is among the dot directories to show that the rule covers more than "." and
    // "..". In the last case writing "t.txt/inner" makes t.txt a directory.
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files;
        uint16_t flags;
        int message;  // 11, 9 or 10
        const char *foundAt;
    } cases[] = {
        {"deep only, no subdirectory search", {{"s/t.txt", kOld}}, 0x08, 11, nullptr},
        {"every depth is searched", {{"a/b/c/d/t.txt", kOld}}, 0x18, 9, "a/b/c/d/t.txt"},
        {"dot directories are never entered", {{".hid/t.txt", kOld}, {"..x/t.txt", kOld}}, 0x18, 11, nullptr},
        {"hidden files are not found", {{".t.txt", kOld}}, 0x08, 11, nullptr},
        // The new name finds the file the way the search did: it keeps its spelling.
        {"a different case is found", {{"T.TXT", kOld}}, 0x08, 9, "T.TXT"},
        {"the new version is up to date", {{"t.txt", kNew}}, 0x08, 10, "t.txt"},
        {"a directory of the name is no file", {{"t.txt/inner", kOld}}, 0x08, 11, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Patched files and backups from the previous case would otherwise be found by the next
        // search.
        ClearTree();
        for (auto &[path, content] : c.files) WriteFile(path, content);
        Update update;
        update.flags = c.flags;
        update.records.push_back(Patching("t.txt"));
        int status = RunEngine(update);
        // Message 11 makes verification abort with -3, while a file to patch and a file already up
        // to date both end in 0.
        EXPECT_EQ(status, c.message == 11 ? -3 : 0);
        EXPECT_NE(Console().find(VerifyLine("t.txt", c.message)), std::string::npos) << Console();
        // With message 10 the file held kNew before the run, so reading it back would prove
        // nothing about patching.
        if (c.foundAt && c.message == 9) {
            EXPECT_EQ(ReadFile(c.foundAt), kNew);
        }
    }
}

// The old content has no bytes to copy or replace, so the patch consists of one insert of the 6
// bytes "filled", and the backup is an empty file.
TEST_F(ApplierSearch, EmptyFileMatchesChecksumZero) {
    WriteFile("e.txt", "");
    Update update;
    update.flags = 0x08;
    update.records.push_back(UpdateRecord("e.txt", "e.bak", "e.txt", "", "filled", Patch().Insert("filled").End()));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(ReadFile("e.txt"), "filled");
    EXPECT_EQ(ReadFile("e.bak"), "");
}

}  // namespace
}  // namespace applier_test
