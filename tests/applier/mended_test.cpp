// The faults mended in this engine: refused file-system calls fail their operation, an update that
// cannot be swapped in is rolled back, output reaches the disk before it replaces anything, paths
// cannot leave the tree, a damaged update file stops the run before anything more is touched,
// names that would overflow are refused, and a full failure list says that more failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "applier_fixture.h"

namespace applier_test {
namespace {

using ApplierMended = ApplierTest;

std::string Applied(const std::string &operations) { return Banner() + "\r\n \r\n \r\n " + operations; }
const std::string kEnd = "\r\n \r\n ";

Record Patching(const std::string &name, const std::string &backup = "f.bak") {
    return UpdateRecord(name, backup, name, "old", "new", Patch().Insert("new").End());
}

TEST_F(ApplierMended, RefusedNameCallsFailTheirOperation) {
    struct Case {
        const char *call, *path;
        Record record;
        int message;
        const char *listed;
    } cases[] = {
        {"delete", "f.txt", DeleteRecord("f.txt"), 6, "f.txt"},
        {"mkdir", "d", AddDirectoryRecord("d"), 17, "d"},
        {"rmdir", "e", DeleteDirectoryRecord("e"), 6, "e"},
        // An add writes a temporary file beside its target and renames it over the target.
        {"create", "_UPDTEMP.AAA", AddRecord("n.txt", "new"), 23, "n.txt"},
        {"mode", "_UPDTEMP.AAA", AddRecord("n.txt", "new"), 23, "n.txt"},
        {"write", "_UPDTEMP.AAA", AddRecord("n.txt", "new"), 23, "n.txt"},
        {"flush", "_UPDTEMP.AAA", AddRecord("n.txt", "new"), 23, "n.txt"},
        {"stamp", "_UPDTEMP.AAA", AddRecord("n.txt", "new"), 23, "n.txt"},
        {"replace", "n.txt", AddRecord("n.txt", "new"), 23, "n.txt"},
        {"dirflush", "n.txt", AddRecord("n.txt", "new"), 23, "n.txt"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.path);
        ClearTree();
        MakeDir("e");
        WriteFile("f.txt", "keep");
        WriteFile("n.txt", "before");
        layer.Reset();
        layer.Refuse(c.call, c.path);
        Update update;
        update.records.push_back(c.record);
        EXPECT_EQ(RunEngine(update), -4);
        const char *verb[] = {"", "", "\r\nAdding    ", "\r\nDeleting  ", "\r\nCreating Directory ", "",
                              "\r\nDeleting Directory "};
        std::string name = c.record.opType == 3 || c.record.opType == 6 ? c.record.oldName : c.record.newName;
        EXPECT_EQ(Console(), Applied(std::string(verb[c.record.opType]) + " " + name + " " + Msg(c.message)) +
                                 Summary(0, 0, 0, 0, 0, 0) + Msg(32) + c.listed + " \r\n " + kEnd);
        EXPECT_EQ(layer.OpenFiles(), 0u);
        if (c.record.opType == 2) {
            // The file that was there keeps its content, unless the rename was done and only
            // its directory could not be flushed; no temporary file stays.
            EXPECT_EQ(ReadFile("n.txt"), std::string(c.call) == "dirflush" ? "new" : "before");
            EXPECT_FALSE(Exists("_UPDTEMP.AAA"));
        }
    }
}

TEST_F(ApplierMended, UpdateThatCannotBeSwappedInKeepsTheOldFile) {
    struct Case {
        const char *call, *path;
        std::string newName;
    } cases[] = {
        {"replace", "f.txt", "f.txt"},  // the new file cannot take the name
        {"replace", "g.txt", "g.txt"},  // ... nor a different new name
        {"create", "_UPDTEMP.AAA", "f.txt"},
        {"mode", "_UPDTEMP.AAA", "f.txt"},
        {"write", "_UPDTEMP.AAA", "f.txt"},
        {"flush", "_UPDTEMP.AAA", "f.txt"},
        {"stamp", "_UPDTEMP.AAA", "f.txt"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.path);
        ClearTree();
        WriteFile("f.txt", "old");
        WriteFile("g.txt", "other");
        auto before = Snapshot();
        layer.Reset();
        layer.Refuse(c.call, c.path);
        Update update;
        update.records.push_back(UpdateRecord("f.txt", "f.bak", c.newName, "old", "new", Patch().Insert("new").End()));
        EXPECT_EQ(RunEngine(update), -4);
        EXPECT_EQ(Console(), Applied(Msg(8) + "f.txt " + Msg(21) + c.newName + " " + Msg(19)) +
                                 Summary(0, 0, 0, 0, 0, 0) + Msg(32) + c.newName + " \r\n " + kEnd);
        // The backup may already be there (a second name of the old file): nothing else changed.
        auto after = Snapshot();
        if (std::string(c.call) == "replace") {
            EXPECT_EQ(after["f.bak"], "old");
            after.erase("f.bak");
        }
        EXPECT_EQ(after, before);
        EXPECT_EQ(layer.OpenFiles(), 0u);
    }
}

// Where hard links are refused, the backup is a flushed copy of the old file (its mode and stamp
// too), and the old name keeps the old file until the new one takes its place; when that is
// refused, the old file is still there, untouched.
TEST_F(ApplierMended, WithoutHardLinksTheBackupIsAFlushedCopy) {
    for (bool refuseSwap : {false, true}) {
        SCOPED_TRACE(refuseSwap ? "swap refused" : "swap done");
        ClearTree();
        WriteFile("f.txt", "old");
        ASSERT_EQ(chmod((tree + "/f.txt").c_str(), 0640), 0);
        struct timespec stamp[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (tree + "/f.txt").c_str(), stamp, 0), 0);
        struct stat oldInfo;
        ASSERT_EQ(stat((tree + "/f.txt").c_str(), &oldInfo), 0);
        layer.Reset();
        layer.Refuse("link", "f.bak");
        if (refuseSwap) layer.Refuse("replace", "f.txt");
        Update update;
        update.records.push_back(Patching("f.txt"));
        EXPECT_EQ(RunEngine(update), refuseSwap ? -4 : 0);
        // The copy is written under the next temporary name, flushed, then renamed to the backup.
        const std::string &calls = layer.Calls();
        size_t copy = calls.find("create _UPDTEMP.AAB"), flushed = calls.find("flush _UPDTEMP.AAB"),
               renamed = calls.find("replace f.bak");
        ASSERT_NE(copy, std::string::npos) << calls;
        EXPECT_LT(copy, flushed) << calls;
        EXPECT_LT(flushed, renamed) << calls;
        struct stat backup;
        ASSERT_EQ(stat((tree + "/f.bak").c_str(), &backup), 0);
        EXPECT_EQ(backup.st_mode & 07777, 0640u);
        EXPECT_EQ(backup.st_mtim.tv_sec, oldInfo.st_mtim.tv_sec);
        if (refuseSwap) {
            struct stat now;
            ASSERT_EQ(stat((tree + "/f.txt").c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, oldInfo.st_ino);
            EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"f.txt", "old"}, {"f.bak", "old"}}));
        } else {
            EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"f.txt", "new"}, {"f.bak", "old"}}));
        }
    }
}

// A backup name that is another spelling of the old file, that names the new file, or that is the
// name the temporary file would take, must not cost the old or the new content.
TEST_F(ApplierMended, BackupNamesNeverCostContent) {
    struct Case {
        const char *backup, *newName;
        uint16_t flags;  // 0x04: DeleteBackup
        std::map<std::string, std::string> after;  // empty: refused, the tree stays as it was
    } cases[] = {
        {".\\f.txt", "f.txt", 0x04, {}},
        {"\\\\f.txt", "f.txt", 0, {}},
        {"g.txt", "g.txt", 0x04, {}},
        {"g.txt", "g.txt", 0, {}},
        {"F.TXT", "f.txt", 0x04, {}},  // the old file's name, as the lookup finds it
        {"G.TXT", "g.txt", 0, {}},
        {"_UPDTEMP.AAA", "g.txt", 0, {{"_UPDTEMP.AAA", "old"}, {"g.txt", "new"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.backup) + " -> " + c.newName);
        ClearTree();
        WriteFile("f.txt", "old");
        if (std::string(c.newName) == "g.txt" && c.backup[0] == 'G') WriteFile("g.txt", "other");
        auto before = Snapshot();
        layer.Reset();
        Update update;
        update.flags = c.flags;
        update.records.push_back(UpdateRecord("f.txt", c.backup, c.newName, "old", "new", Patch().Insert("new").End()));
        EXPECT_EQ(RunEngine(update), c.after.empty() ? -4 : 0);
        if (c.after.empty()) {
            EXPECT_EQ(Console(), Applied(Msg(8) + "f.txt " + Msg(21) + c.newName + " " + Msg(5)) +
                                     Summary(0, 0, 0, 0, 0, 0) + Msg(32) + c.newName + " \r\n " + kEnd);
            EXPECT_EQ(Snapshot(), before);
        } else {
            EXPECT_EQ(Snapshot(), c.after);
        }
        EXPECT_EQ(layer.OpenFiles(), 0u);
    }
}

// Written, flushed, then renamed into place, then the directory flushed; the backup is a second
// name of the old file made before the rename, so the old name is never empty.
TEST_F(ApplierMended, OutputReachesTheDiskBeforeItReplacesAnything) {
    WriteFile("f.txt", "old");
    Update update;
    update.records.push_back(AddRecord("a.txt", "added"));
    update.records.push_back(Patching("f.txt"));
    EXPECT_EQ(RunEngine(update), 0);
    const std::string &calls = layer.Calls();
    std::vector<std::string> order = {"flush _UPDTEMP.AAA", "replace a.txt", "dirflush a.txt",
                                      "flush _UPDTEMP.AAA", "link f.bak", "replace f.txt", "dirflush f.txt"};
    size_t at = 0;
    for (const std::string &step : order) {
        size_t found = calls.find(step + "\n", at);
        ASSERT_NE(found, std::string::npos) << step << " after " << at << " in\n" << calls;
        at = found + step.size();
    }
    EXPECT_EQ(calls.find("delete f.txt"), std::string::npos) << calls;
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"a.txt", "added"}, {"f.txt", "new"}, {"f.bak", "old"}}));
}

TEST_F(ApplierMended, DeleteBackupThatIsRefusedIsReported) {
    WriteFile("f.txt", "old");
    WriteFile("f.bak", "earlier");
    layer.Refuse("delete", "f.bak");
    Update update;
    update.flags = 0x04;
    update.records.push_back(Patching("f.txt"));
    EXPECT_EQ(RunEngine(update), -4);
    EXPECT_EQ(Console(), Applied(Msg(8) + "f.txt " + Msg(21) + "f.txt " + Msg(22) + Msg(6)) +
                             Summary(0, 0, 0, 0, 1, 0) + Msg(32) + "f.bak \r\n " + kEnd);
    EXPECT_EQ(ReadFile("f.txt"), "new");
    EXPECT_EQ(ReadFile("f.bak"), "earlier");
}

TEST_F(ApplierMended, PathsCannotLeaveTheTree) {
    std::ofstream(root + "/outside.txt") << "outside";
    WriteFile("f.txt", "old");
    Update update;
    update.records.push_back(AddRecord("..\\outside.txt", "overwritten"));
    update.records.push_back(DeleteRecord("..\\outside.txt"));
    update.records.push_back(DeleteRecord("C:\\f.txt"));
    update.records.push_back(AddDirectoryRecord("sub\\..\\..\\made"));
    update.records.push_back(DeleteDirectoryRecord(".."));
    update.records.push_back(UpdateRecord("f.txt", "..\\f.bak", "f.txt", "old", "new", Patch().Insert("new").End()));
    update.records.push_back(AddRecord("\\top.txt", "at the top"));
    EXPECT_EQ(RunEngine(update), -4);
    EXPECT_EQ(Console(), Applied(Msg(15) + "..\\outside.txt " + Msg(5) + Msg(16) + "..\\outside.txt " +
                             Msg(5) + Msg(16) + "C:\\f.txt " + Msg(5) + Msg(13) + "sub\\..\\..\\made " +
                             Msg(5) + Msg(14) + ".. " + Msg(5) + Msg(8) + "f.txt " + Msg(5) + Msg(15) +
                             "\\top.txt " + Msg(22)) +
                             Summary(0, 0, 1, 0, 0, 0) + Msg(32) +
                             "..\\outside.txt \r\n ..\\outside.txt \r\n C:\\f.txt \r\n "
                             "sub\\..\\..\\made \r\n .. \r\n f.txt \r\n " + kEnd);
    std::ifstream in(root + "/outside.txt");
    std::string outside((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(outside, "outside");
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"f.txt", "old"}, {"top.txt", "at the top"}}));
}

// The whole stream is read before the first change: damage found there changes nothing. Only
// damage that needs the target file to be seen (a patch that reads past it) is found during the
// apply pass, and stops it there.
TEST_F(ApplierMended, DamagedUpdateFileStopsTheRun) {
    using Tree = std::map<std::string, std::string>;
    const Tree untouched = {{"f.txt", "old"}};
    struct Case {
        const char *what;
        std::function<void(Update &)> damage;
        Tree expected;
    } cases[] = {
        {"offset going backwards", [](Update &u) { u.records[1].nextOffset = 100; }, untouched},
        {"offset past the end", [](Update &u) { u.records[1].nextOffsetShift = 5000; }, untouched},
        {"more records than the stream holds", [](Update &u) { u.recordCount = 4; }, untouched},
        {"fewer records than the stream holds", [](Update &u) { u.recordCount = 2; }, untouched},
        {"bytes after the last record",
         [](Update &u) {
             u.records[2].data = "x";
             u.records[2].nextOffsetShift = -1;
         },
         untouched},
        {"an added file that is not what its record says",
         [](Update &u) { u.records[2] = AddRecord("a.txt", "added"); u.records[2].newChecksum ^= 1; },
         untouched},
        {"a patch that runs into the next record",
         [](Update &u) { u.records[1].data = Patch().Insert("new").Data() + std::string(1, '\x85'); },
         untouched},
        {"a patch without its end", [](Update &u) { u.records[1].data = Patch().Insert("new").Data(); },
         untouched},
        {"a patch that reads past the old file",
         [](Update &u) { u.records[1].data = Patch().Copy(10).End().Data(); },
         {{"first/", ""}, {"f.txt", "old"}}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClearTree();
        WriteFile("f.txt", "old");
        Update update;
        update.records.push_back(AddDirectoryRecord("first"));
        update.records.push_back(Patching("f.txt"));
        update.records.push_back(AddDirectoryRecord("after"));
        c.damage(update);
        int status = RunEngine(update);
        EXPECT_EQ(status, -3);
        const std::string &console = Console();
        std::string tail = Msg(4) + kEnd;
        ASSERT_GE(console.size(), tail.size());
        EXPECT_EQ(console.substr(console.size() - tail.size()), tail) << console;
        EXPECT_EQ(Snapshot(), c.expected);
        EXPECT_EQ(layer.OpenFiles(), 0u);
    }
}

TEST_F(ApplierMended, DamageFoundByTheVerificationPassChangesNothing) {
    WriteFile("f.txt", "old");
    Update update;
    update.flags = 0x08;
    update.records.push_back(AddDirectoryRecord("first"));
    update.records.push_back(Patching("f.txt"));
    update.records[1].nextOffsetShift = 5000;
    auto before = Snapshot();
    EXPECT_EQ(RunEngine(update), -3);
    EXPECT_EQ(Console(), Banner() + "\r\n \r\n " + Msg(4) + kEnd);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ApplierMended, TruncatedOrShortFilesAreDamaged) {
    Update update;
    // Content that does not compress, so that the compressed data spans several input chunks.
    std::string noise(20000, '\0');
    uint32_t x = 12345;
    for (char &c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    update.records.push_back(AddRecord("a.txt", noise));
    std::string framed = Frame(update.Layout());
    struct Case {
        const char *what;
        std::string bytes;
        std::string afterBanner;
    } cases[] = {
        // The compressed data ends before its framing says: the decoder reports the damage, on the
        // read through before anything changes.
        {"file cut short", framed.substr(0, framed.size() - 20), "\r\n \r\n "},
        {"header incomplete", Frame(std::string(50, '\0')), ""},
        {"framing only", framed.substr(0, 6), ""},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunEngineOnFile(WriteUpdateBytes(c.bytes)), -3);
        EXPECT_EQ(Console(), Banner() + c.afterBanner + Msg(4) + kEnd);
        EXPECT_TRUE(Snapshot().empty());
    }
}

TEST_F(ApplierMended, NamesThatWouldOverflowAreRefused) {
    std::string longName(120, 'n');
    WriteFile("subdirectory/" + longName, "old");
    Update update;
    update.flags = 0x10;
    // Found in "subdirectory\": the completed name would need 133 characters.
    update.records.push_back(Patching(longName, "b"));
    // A name that fills its whole field has no room for its end.
    update.records.push_back(AddRecord(std::string(128, 'm'), "x"));
    EXPECT_EQ(RunEngine(update), -4);
    EXPECT_EQ(Console(), Applied(Msg(8) + longName + " " + Msg(11) + Msg(15) + std::string(128, 'm') +
                             " " + Msg(5)) +
                             Summary(0, 0, 0, 0, 0, 0) + Msg(32) + longName + " \r\n " +
                             std::string(128, 'm') + " \r\n " + kEnd);
    EXPECT_EQ(ReadFile("subdirectory/" + longName), "old");
}

TEST_F(ApplierMended, FullFailureListKeepsWhatFitsAndSaysMoreFailed) {
    Update update;
    std::string expectedList;
    size_t used = 0;
    for (int i = 0; i < 70; ++i) {
        char name[128];
        std::snprintf(name, sizeof name, "%03d%s", i, std::string(117, 'x').c_str());
        update.records.push_back(DeleteDirectoryRecord(name));
        MakeDir(name);
        WriteFile(std::string(name) + "/keeps-it-full", "");
        if (used + 2 + 120 <= 8192) {
            expectedList += std::string(name) + " \r\n ";
            used += 2 + 120;
        }
    }
    EXPECT_EQ(RunEngine(update), -4);
    std::string tail = Summary(0, 0, 0, 0, 0, 0) + Msg(32) + expectedList + Msg(20) + "\r\n " + kEnd;
    ASSERT_GE(Console().size(), tail.size());
    EXPECT_EQ(Console().substr(Console().size() - tail.size()), tail);
}

}  // namespace
}  // namespace applier_test
