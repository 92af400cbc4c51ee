// The corners of a real tree and of a real process: odd entries at temporary names, leftovers of a
// killed run, names outside ASCII, access lists and user attributes, directory flushes, a console
// that goes away, signals, and an update file that comes through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "applier/platform/cp437_utf8.h"
#include "applier_fixture.h"

namespace applier_test {
namespace {

using Tree = std::map<std::string, std::string>;
using ApplierCorners = ApplierTest;


Record Patching(const std::string &name, const std::string &backup, const std::string &newName) {
    return UpdateRecord(name, backup, newName, "old", "new", Patch().Replace("ne").Skip(1).Insert("w").End());
}

Update Of(uint16_t flags, std::vector<Record> records) {
    Update u;
    u.flags = flags;
    u.records = std::move(records);
    return u;
}

std::string Attribute(const std::string &path, const char *name) {
    char value[256];
    ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(n));
}

// An access list in the kernel's form: the owner, the group and the others from mode, one named
// user, and the mask.
std::string AccessList(unsigned mode, uint32_t user, unsigned userPerm, unsigned mask) {
    std::string bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        bytes += static_cast<char>(tag & 0xFF);
        bytes += static_cast<char>(tag >> 8);
        bytes += static_cast<char>(perm & 0xFF);
        bytes += static_cast<char>(perm >> 8);
        u32(id);
    };
    u32(2);  // version
    entry(0x01, (mode >> 6) & 7, 0xFFFFFFFF);  // owner
    entry(0x02, userPerm, user);               // a named user
    entry(0x04, (mode >> 3) & 7, 0xFFFFFFFF);  // owning group
    entry(0x10, mask, 0xFFFFFFFF);             // mask
    entry(0x20, mode & 7, 0xFFFFFFFF);         // others
    return bytes;
}

// Entries that hold a temporary name are taken, whatever they are; none of them is opened (the run
// would wait for ever on a FIFO), and none is changed.
TEST_F(ApplierCorners, OddEntriesAtTemporaryNamesAreNeverOpened) {
    struct Case {
        const char *what;
        std::function<void(const std::string &)> make;
    } cases[] = {
        {"FIFO", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"directory", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
        {"device (as root)", [](const std::string &p) {
             if (geteuid() == 0) {
                 ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
             } else {
                 ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
             }
         }},
        {"symbolic link", [](const std::string &p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        {"a user's own file", [](const std::string &p) {
             int fd = open(p.c_str(), O_WRONLY | O_CREAT, 0644);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(write(fd, "mine", 4), 4);
             close(fd);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClearTree();
        WriteFile("f.txt", "old");
        WriteFile("sub/g.txt", "old");
        c.make(tree + "/_UPDTEMP.AAA");
        c.make(tree + "/sub/_UPDTEMP.AAA");
        struct stat before;
        ASSERT_EQ(lstat((tree + "/_UPDTEMP.AAA").c_str(), &before), 0);
        layer.Reset();
        EXPECT_EQ(RunEngine(Of(0, {Patching("f.txt", "f.bak", "f.txt"), AddRecord("sub\\g.txt", "added"),
                                   AddRecord("n.txt", "n")})),
                  0)
            << Console();
        EXPECT_EQ(ReadFile("f.txt"), "new");
        EXPECT_EQ(ReadFile("sub/g.txt"), "added");
        EXPECT_EQ(ReadFile("n.txt"), "n");
        struct stat after;
        ASSERT_EQ(lstat((tree + "/_UPDTEMP.AAA").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(layer.Calls().find("create _UPDTEMP.AAA"), std::string::npos) << layer.Calls();
        if (std::string(c.what) == "a user's own file") {
            EXPECT_EQ(ReadFile("_UPDTEMP.AAA"), "mine");
        }
    }
}

// A temporary file that a killed run left, and marked as its own, is removed by the next run that
// needs the name; a file of that name without the mark stays.
TEST_F(ApplierCorners, LeftoversOfAKilledRunAreRemoved) {
    WriteFile("f.txt", "old");
    WriteFile("_UPDTEMP.AAA", "half a file");
    WriteFile("_UPDTEMP.AAB", "someone's");
    if (lsetxattr((tree + "/_UPDTEMP.AAA").c_str(), "user.applier.temporary", "1", 1, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    EXPECT_EQ(RunEngine(Of(0, {Patching("f.txt", "f.bak", "f.txt")})), 0) << Console();
    EXPECT_EQ(Snapshot(), (Tree{{"f.txt", "new"}, {"f.bak", "old"}, {"_UPDTEMP.AAB", "someone's"}}));
    // The new file took the freed name on its way, and carries no mark.
    EXPECT_NE(layer.Calls().find("create _UPDTEMP.AAA"), std::string::npos) << layer.Calls();
    EXPECT_EQ(Attribute(tree + "/f.txt", "user.applier.temporary"), "(none)");
}

// A leftover that a run still at work holds (its lock) is not removed, even with the mark.
TEST_F(ApplierCorners, ATemporaryFileOfARunAtWorkStays) {
    WriteFile("f.txt", "old");
    WriteFile("_UPDTEMP.AAA", "being written");
    int fd = open((tree + "/_UPDTEMP.AAA").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    if (fsetxattr(fd, "user.applier.temporary", "1", 1, 0) != 0) GTEST_SKIP() << "no user attributes";
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(RunEngine(Of(0, {Patching("f.txt", "f.bak", "f.txt")})), 0) << Console();
    EXPECT_EQ(ReadFile("_UPDTEMP.AAA"), "being written");
    close(fd);
}

// Names are code page 437 in the update file and UTF-8 on disk, for every record kind and for
// the search.
TEST_F(ApplierCorners, NamesOutsideAsciiAreMappedBothWays) {
    WriteFile("caf\xC3\xA9.txt", "old");
    WriteFile("d\xC3\xA9j\xC3\xA0.txt", "to go");
    WriteFile("\xC3\x9C" "ber/tief/z\xC3\xBCrich.txt", "old");
    MakeDir("\xC3\xA9t\xC3\xA9");
    WriteFile("\xE6\x97\xA5.txt", "no code page 437 form");  // never listed, never matched
    Update update = Of(0x10, {Patching("caf\x82.txt", "caf\x82.bak", "caf\x82.txt"), DeleteRecord("d\x82j\x85.txt"),
                              AddRecord("na\x8bve.txt", "added"), Patching("z\x81rich.txt", "z\x81rich.bak", "z\x81rich.txt"),
                              DeleteDirectoryRecord("\x82t\x82"), AddDirectoryRecord("\x9a" "ber\\neu")});
    EXPECT_EQ(RunEngine(update), 0) << Console();
    EXPECT_EQ(Snapshot(), (Tree{{"caf\xC3\xA9.txt", "new"},
                                {"caf\xC3\xA9.bak", "old"},
                                {"na\xC3\xAFve.txt", "added"},
                                {"\xC3\x9C" "ber/", ""},
                                {"\xC3\x9C" "ber/neu/", ""},
                                {"\xC3\x9C" "ber/tief/", ""},
                                {"\xC3\x9C" "ber/tief/z\xC3\xBCrich.txt", "new"},
                                {"\xC3\x9C" "ber/tief/z\xC3\xBCrich.bak", "old"},
                                {"\xE6\x97\xA5.txt", "no code page 437 form"}}));
    // The console shows the names as the update file spells them, and the search found the file
    // in the subdirectory under its code-page-437 path.
    EXPECT_NE(Console().find(Msg(21) + "\x9a" "ber\\tief\\z\x81rich.txt "), std::string::npos) << Console();
}

// Mode, access list and user attributes of a replaced file stay; its mode is never widened, and
// an access list that the old file lacked (inherited from the directory) is not kept.
TEST_F(ApplierCorners, ReplacedFilesKeepAccessListAndUserAttributes) {
    WriteFile("conf/app.conf", "old");
    WriteFile("conf/plain.conf", "old");
    std::string listed = tree + "/conf/app.conf", plain = tree + "/conf/plain.conf";
    ASSERT_EQ(chmod(listed.c_str(), 0640), 0);
    ASSERT_EQ(chmod(plain.c_str(), 0600), 0);
    std::string acl = AccessList(0640, 65534, 6, 6);
    if (lsetxattr(listed.c_str(), "user.origin", "vendor", 6, 0) != 0 ||
        lsetxattr(listed.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no access lists or user attributes on this file system";
    struct stat before;
    ASSERT_EQ(stat(listed.c_str(), &before), 0);
    // The directory hands new files a list of its own that grants a user everything.
    std::string wide = AccessList(0777, 4242, 7, 7);
    ASSERT_EQ(setxattr((tree + "/conf").c_str(), "system.posix_acl_default", wide.data(), wide.size(), 0), 0);
    EXPECT_EQ(RunEngine(Of(0x10 | 0x04, {Patching("app.conf", "app.bak", "app.conf"), AddRecord("conf\\plain.conf", "new")})),
              0)
        << Console();
    EXPECT_EQ(ReadFile("conf/app.conf"), "new");
    struct stat after;
    ASSERT_EQ(stat(listed.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(Attribute(listed, "user.origin"), "vendor");
    char got[256];
    ssize_t n = lgetxattr(listed.c_str(), "system.posix_acl_access", got, sizeof got);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(got, static_cast<size_t>(n)).find(std::string("\x02\x00\x06\x00\xFE\xFF\x00\x00", 8)),
              std::string::npos);  // the named user still has rw-
    ASSERT_EQ(stat(plain.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), "(none)");
}

// After a directory is made, a file deleted or a directory removed, the directory that holds it is
// flushed; a refused flush fails the operation.
TEST_F(ApplierCorners, DirectoriesAreFlushedAfterEveryChangeOfNames) {
    struct Case {
        Record record;
        const char *change, *flush;
        int failure;
    } cases[] = {
        {AddDirectoryRecord("n"), "mkdir n", "dirflush n", 17},
        {DeleteRecord("g\\h.txt"), "delete g/h.txt", "dirflush g/h.txt", 6},
        {DeleteDirectoryRecord("e"), "rmdir e", "dirflush e", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        for (bool refuse : {false, true}) {
            ClearTree();
            WriteFile("g/h.txt", "h");
            MakeDir("e");
            layer.Reset();
            if (refuse) layer.Refuse("dirflush", std::strchr(c.flush, ' ') + 1);
            EXPECT_EQ(RunEngine(Of(0, {c.record})), refuse ? -4 : 0) << Console();
            size_t change = layer.Calls().find(std::string(c.change) + "\n"),
                   flush = layer.Calls().find(std::string(c.flush) + "\n");
            ASSERT_NE(change, std::string::npos) << layer.Calls();
            EXPECT_GT(flush, change) << layer.Calls();
            EXPECT_NE(flush, std::string::npos) << layer.Calls();
            if (refuse) {
                EXPECT_NE(Console().find(Msg(c.failure)), std::string::npos) << Console();
            }
        }
    }
}

// A console that goes away (a pipe whose reader quit) never stops the update.
TEST_F(ApplierCorners, AConsoleThatGoesAwayNeverStopsTheUpdate) {
    Update update;
    for (int i = 0; i < 150; ++i) update.records.push_back(AddRecord("f" + std::to_string(i) + ".txt", "content"));
    std::string path = WriteUpdate(update);
    int console[2];
    ASSERT_EQ(pipe(console), 0);
    close(console[0]);  // nobody reads: every write fails with EPIPE
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(console[1], 2);
        if (chdir(tree.c_str()) != 0) _exit(120);
        std::string program = ApplierProgram();
        execl(program.c_str(), program.c_str(), path.c_str(), static_cast<char *>(nullptr));
        _exit(121);
    }
    close(console[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Snapshot().size(), 150u);
}

// SIGINT, SIGTERM or SIGHUP at any call of an update: the process ends by the signal, and the run's
// temporary files go with it; the file holds its old or its new content, the backup the old.
TEST_F(ApplierCorners, SignalsRemoveTheRunsTemporaryFiles) {
    WriteFile("f.txt", "old");
    std::string path = WriteUpdate(Of(0, {Patching("f.txt", "f.bak", "f.txt"), AddRecord("n.txt", "n")}));
    layer.ResetFaults();
    ASSERT_EQ(RunEngineOnFile(path), 0);
    uint64_t calls = layer.FileSystemCalls();
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (uint64_t n = 1; n <= calls; ++n) {
            SCOPED_TRACE(std::string(strsignal(sig)) + " at call " + std::to_string(n));
            ClearTree();
            WriteFile("f.txt", "old");
            fflush(nullptr);
            pid_t pid = fork();
            if (pid == 0) {
                applier::CatchRunSignals();
                layer.ResetFaults();
                layer.KillAtCall(n, sig);
                _exit(RunEngineOnFile(path) & 0xFF);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), sig);
            Tree now = Snapshot();
            EXPECT_TRUE(now["f.txt"] == "old" || now["f.txt"] == "new") << now["f.txt"];
            for (const auto &[name, content] : now) {
                EXPECT_NE(name.rfind("_UPDTEMP.", 0), 0u) << name;
                if (name == "f.bak") {
                    EXPECT_EQ(content, "old");
                }
                if (name == "n.txt") {
                    EXPECT_EQ(content, "n");
                }
            }
        }
    }
}

// An update file that comes through a pipe cannot be read twice: refused with 254 and a message
// that says why, nothing changed. Saved to a file, the same bytes apply.
TEST_F(ApplierCorners, AnUpdateFileThroughAPipeIsRefused) {
    WriteFile("f.txt", "old");
    std::string path = WriteUpdate(Of(0, {Patching("f.txt", "f.bak", "f.txt")}));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ChildResult piped = RunProgram({"/dev/stdin"}, bytes);
    EXPECT_EQ(piped.status, 254) << piped.console;
    EXPECT_NE(piped.console.find("Unable to Open Update File"), std::string::npos) << piped.console;
    EXPECT_NE(piped.console.find("must be a regular file"), std::string::npos) << piped.console;
    EXPECT_EQ(Snapshot(), (Tree{{"f.txt", "old"}}));
    ChildResult fromFile = RunProgram({"/dev/stdin"}, "", path);
    EXPECT_EQ(fromFile.status, 0) << fromFile.console;
    EXPECT_EQ(ReadFile("f.txt"), "new");
}

// Every byte of code page 437 has one UTF-8 form, and that form maps back to it; a character
// outside the code page, or malformed UTF-8, has no name.
TEST(ApplierNameMapping, EveryByteMapsToUtf8AndBack) {
    for (int b = 1; b < 256; ++b) {
        char name[2] = {static_cast<char>(b), 0}, utf8[8], back[4];
        ASSERT_TRUE(applier::NameToUtf8(name, utf8, sizeof utf8)) << b;
        ASSERT_TRUE(applier::NameFromUtf8(utf8, back, sizeof back)) << b;
        EXPECT_EQ(static_cast<uint8_t>(back[0]), b);
        EXPECT_EQ(back[1], '\0');
    }
    char out[16];
    for (const char *refused : {"\xE6\x97\xA5", "caf\xC3", "\xC0\xAF", "\xF0\x9F\x99\x82"})
        EXPECT_FALSE(applier::NameFromUtf8(refused, out, sizeof out)) << refused;
    EXPECT_FALSE(applier::NameToUtf8("\xF0\xF0\xF0", out, 9));  // three bytes each, and the NUL
    EXPECT_TRUE(applier::NameToUtf8("\xF0\xF0\xF0", out, 10));
    EXPECT_STREQ(out, "\xE2\x89\xA1\xE2\x89\xA1\xE2\x89\xA1");
}

}  // namespace
}  // namespace applier_test
