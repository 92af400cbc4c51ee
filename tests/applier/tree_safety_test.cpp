// What the tree holds cannot turn an update against files outside it or against its own files:
// symbolic links on the way are refused, a link in the last place is itself replaced or removed,
// one lookup rule finds names for every record kind, and replaced files keep their mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "applier_fixture.h"

namespace applier_test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

class ApplierTreeSafety : public ApplierTest {
protected:
    // Every file below root/outside, with its content, and every directory.
    Tree Outside() const {
        Tree all;
        for (auto &entry : fs::recursive_directory_iterator(root + "/outside")) {
            std::string name = fs::relative(entry.path(), root).string();
            if (entry.is_directory()) {
                all[name + "/"] = "";
            } else {
                std::ifstream in(entry.path(), std::ios::binary);
                all[name] = std::string((std::istreambuf_iterator<char>(in)), {});
            }
        }
        return all;
    }
    void Link(const std::string &target, const std::string &name) {
        ASSERT_EQ(symlink(target.c_str(), (tree + "/" + name).c_str()), 0) << name;
    }
    unsigned Mode(const std::string &path) const {
        struct stat info;
        return lstat((tree + "/" + path).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
};

std::string OldVersion() { return "old version\n"; }
std::string NewVersion() { return "new version\n"; }
Record Patching(const std::string &name, const std::string &backup, const std::string &newName) {
    return UpdateRecord(name, backup, newName, OldVersion(), NewVersion(), Patch().Insert(NewVersion()).End());
}

// Every record kind, through a link to a directory outside the tree: each is refused with the
// path-refused message and listed; nothing outside changes.
TEST_F(ApplierTreeSafety, NoRecordKindPassesThroughALink) {
    fs::create_directories(root + "/outside/sub");
    std::ofstream(root + "/outside/x") << OldVersion();
    std::ofstream(root + "/outside/y") << "outside y";
    Link(root + "/outside", "lib");
    Link(".", "self");
    WriteFile("x.txt", OldVersion());
    WriteFile("keep.txt", OldVersion());
    Tree outsideBefore = Outside();
    struct Case {
        Record record;
        std::string shown;   // the name printed before the refusal
        std::string listed;  // the name in the final list
    } cases[] = {
        {AddRecord("lib\\x", "written"), Msg(15) + "lib\\x ", "lib\\x"},
        {DeleteRecord("lib\\y"), Msg(16) + "lib\\y ", "lib\\y"},
        {AddDirectoryRecord("lib\\made"), Msg(13) + "lib\\made ", "lib\\made"},
        {DeleteDirectoryRecord("lib\\sub"), Msg(14) + "lib\\sub ", "lib\\sub"},
        {Patching("lib\\x", "x.bak", "x"), Msg(8) + "lib\\x ", "lib\\x"},
        {Patching("x.txt", "lib\\x", "x.txt"), Msg(8) + "x.txt " + Msg(21) + "x.txt ", "x.txt"},
        {Patching("x.txt", "self\\x.txt", "x.txt"), Msg(8) + "x.txt " + Msg(21) + "x.txt ", "x.txt"},
        {Patching("keep.txt", "k.bak", "lib\\y"), Msg(8) + "keep.txt " + Msg(21) + "lib\\y ", "lib\\y"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.shown);
        Update update;
        update.records.push_back(c.record);
        EXPECT_EQ(RunEngine(update), -4);
        EXPECT_EQ(Console(), Banner() + "\r\n \r\n \r\n " + c.shown + Msg(5) + Summary(0, 0, 0, 0, 0, 0) +
                                 Msg(32) + c.listed + " \r\n \r\n \r\n ");
        EXPECT_EQ(Outside(), outsideBefore);
        EXPECT_EQ(ReadFile("x.txt"), OldVersion());
        EXPECT_EQ(ReadFile("keep.txt"), OldVersion());
    }
}

// The search for a file to patch never enters a linked directory, and a linked file is no
// candidate.
TEST_F(ApplierTreeSafety, TheSearchPassesOverLinks) {
    fs::create_directories(root + "/outside");
    std::ofstream(root + "/outside/t.txt") << OldVersion();
    Link(root + "/outside", "lib");
    Link(root + "/outside/t.txt", "t.txt");
    Tree outsideBefore = Outside();
    Update update;
    update.flags = 0x10;
    update.records.push_back(Patching("t.txt", "t.bak", "t.txt"));
    EXPECT_EQ(RunEngine(update), -4);
    EXPECT_NE(Console().find("t.txt " + Msg(11)), std::string::npos) << Console();
    EXPECT_EQ(Outside(), outsideBefore);
}

// A link to a file is itself replaced (an add) or removed (a delete); its target stays.
TEST_F(ApplierTreeSafety, ALinkInTheLastPlaceIsItselfReplacedOrRemoved) {
    fs::create_directories(root + "/outside");
    std::ofstream(root + "/outside/a") << "outside a";
    std::ofstream(root + "/outside/b") << "outside b";
    Link(root + "/outside/a", "a.txt");
    Link(root + "/outside/b", "b.txt");
    Tree outsideBefore = Outside();
    Update update;
    update.records.push_back(AddRecord("a.txt", "added"));
    update.records.push_back(DeleteRecord("b.txt"));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(Outside(), outsideBefore);
    EXPECT_EQ(Snapshot(), (Tree{{"a.txt", "added"}}));
    EXPECT_FALSE(fs::is_symlink(tree + "/a.txt"));
}

// Exact names first, then without regard to case, for every record kind.
TEST_F(ApplierTreeSafety, OneLookupRuleForEveryRecordKind) {
    WriteFile("x.txt", "x");
    WriteFile("y.txt", "y");
    WriteFile("Sub/z.txt", "z");
    MakeDir("Empty");
    Update update;
    update.records.push_back(DeleteRecord("X.TXT"));
    update.records.push_back(AddRecord("Y.TXT", "new y"));
    update.records.push_back(AddDirectoryRecord("SUB"));
    update.records.push_back(AddRecord("sub\\Z.TXT", "new z"));
    update.records.push_back(DeleteDirectoryRecord("EMPTY"));
    update.records.push_back(DeleteRecord("never.txt"));  // not there: already as wanted
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(Console(), Banner() + "\r\n \r\n \r\n " + Msg(16) + "X.TXT " + Msg(22) + Msg(15) + "Y.TXT " +
                             Msg(22) + Msg(13) + "SUB " + Msg(22) + Msg(15) + "sub\\Z.TXT " + Msg(22) +
                             Msg(14) + "EMPTY " + Msg(22) + Msg(16) + "never.txt " + Msg(22) +
                             Summary(1, 1, 2, 2, 0, 0) + "\r\n \r\n ");
    EXPECT_EQ(Snapshot(), (Tree{{"y.txt", "new y"}, {"Sub/", ""}, {"Sub/z.txt", "new z"}}));
}

// A replaced file keeps its permission bits (and, as root, its owner and group); its temporary
// file is made beside it, not at the top.
TEST_F(ApplierTreeSafety, ReplacedFilesKeepTheirModeAndOwner) {
    WriteFile("keys/secret.key", OldVersion());
    WriteFile("bin/run.sh", OldVersion());
    WriteFile("etc/conf", "old conf");
    chmod((tree + "/keys/secret.key").c_str(), 0600);
    chmod((tree + "/bin/run.sh").c_str(), 0755);
    chmod((tree + "/etc/conf").c_str(), 0640);
    bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(lchown((tree + "/etc/conf").c_str(), 1234, 4321), 0);
    }
    Update update;
    update.flags = 0x10 | 0x04;
    update.records.push_back(Patching("secret.key", "secret.bak", "secret.key"));
    update.records.push_back(Patching("run.sh", "run.bak", "run.sh"));
    update.records.push_back(AddRecord("etc\\conf", "new conf"));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(ReadFile("keys/secret.key"), NewVersion());
    EXPECT_EQ(Mode("keys/secret.key"), 0600u);
    EXPECT_EQ(Mode("bin/run.sh"), 0755u);
    EXPECT_EQ(Mode("etc/conf"), 0640u);
    EXPECT_NE(layer.Calls().find("create keys/_UPDTEMP.AAA"), std::string::npos) << layer.Calls();
    EXPECT_NE(layer.Calls().find("create etc/_UPDTEMP.AAA"), std::string::npos) << layer.Calls();
    if (asRoot) {
        struct stat info;
        ASSERT_EQ(lstat((tree + "/etc/conf").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 4321u);
    }
}

// A backup name that reaches the old file by another name of it (a hard link) is a backup made
// already: the run that was killed after making it completes.
TEST_F(ApplierTreeSafety, BackupThatIsTheOldFileItselfCompletesTheUpdate) {
    WriteFile("f.txt", OldVersion());
    ASSERT_EQ(link((tree + "/f.txt").c_str(), (tree + "/f.bak").c_str()), 0);
    Update update;
    update.records.push_back(Patching("f.txt", "f.bak", "f.txt"));
    EXPECT_EQ(RunEngine(update), 0);
    EXPECT_EQ(Snapshot(), (Tree{{"f.txt", NewVersion()}, {"f.bak", OldVersion()}}));
}

}  // namespace
}  // namespace applier_test
