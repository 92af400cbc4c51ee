// The fault run: for a set of realistic updates, every file-system call of a clean run fails in
// turn (no space left, permission denied, I/O error), the process is killed at every call, and
// SIGTERM ends it at every call. Some updates run where hard links are refused (the backup is then
// a copy), some on names outside ASCII.
// After each run nothing may be lost or reported wrongly:
//   - every file holds the whole old or the whole new content of its name (a backup name: the
//     old content of the file it backs up), and a file kept or moved by the update is still there
//     under its old name with the old content or under its new name with the new content;
//   - a run that ended with status 0 left exactly the new tree;
//   - a failed call or SIGTERM leaves no temporary file (a kill may: the next run picks a free
//     name, and removes what it can tell the killed run left);
//   - a clean rerun gives exactly the new tree (temporary files a kill left aside).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "applier_fixture.h"

namespace applier_test {
namespace {

using Tree = std::map<std::string, std::string>;

struct Scenario {
    const char *name;
    Tree before;                          // "d/" for a directory
    Update update;
    Tree after;                           // what a complete run leaves
    std::map<std::string, std::string> moves;    // old name -> new name of a patched file
    std::map<std::string, std::string> backups;  // backup name -> the file it backs up
    bool withoutHardLinks = false;               // every hard link refused
};

const std::string kOld = "line one\nline two\nline three\n";
const std::string kNew = "line one\nline 2\nline three\nline four\n";

Patch LinePatch() { return Patch().Copy(9).Insert("line 2\n").Skip(9).Copy(11).Insert("line four\n").End(); }

Record Patching(const std::string &name, const std::string &backup, const std::string &newName) {
    return UpdateRecord(name, backup, newName, kOld, kNew, LinePatch());
}

Update Of(uint16_t flags, std::vector<Record> records) {
    Update u;
    u.flags = flags;
    u.records = std::move(records);
    return u;
}

std::vector<Scenario> Scenarios() {
    return {
        {"patch in place, backup kept", {{"a.txt", kOld}},
         Of(0, {Patching("a.txt", "a.bak", "a.txt")}), {{"a.txt", kNew}, {"a.bak", kOld}}, {},
         {{"a.bak", "a.txt"}}},
        {"patch in place, DeleteBackup", {{"a.txt", kOld}},
         Of(0x04, {Patching("a.txt", "a.bak", "a.txt")}), {{"a.txt", kNew}}, {}, {{"a.bak", "a.txt"}}},
        {"patch to a new name", {{"a.txt", kOld}}, Of(0, {Patching("a.txt", "a.bak", "b.txt")}),
         {{"b.txt", kNew}, {"a.bak", kOld}}, {{"a.txt", "b.txt"}}, {{"a.bak", "a.txt"}}},
        {"patch to a new name, DeleteBackup", {{"a.txt", kOld}},
         Of(0x04, {Patching("a.txt", "a.bak", "b.txt")}), {{"b.txt", kNew}}, {{"a.txt", "b.txt"}},
         {{"a.bak", "a.txt"}}},
        {"patch found in a subdirectory, verified first", {{"sub/", ""}, {"sub/c.txt", kOld}},
         Of(0x18, {Patching("c.txt", "c.bak", "c.txt")}),
         {{"sub/", ""}, {"sub/c.txt", kNew}, {"sub/c.bak", kOld}}, {}, {{"sub/c.bak", "sub/c.txt"}}},
        {"patch found in a subdirectory, backup at the top", {{"sub/", ""}, {"sub/c.txt", kOld}},
         Of(0x10, {Patching("c.txt", "\\c.bak", "c.txt")}),
         {{"sub/", ""}, {"sub/c.txt", kNew}, {"c.bak", kOld}}, {}, {{"c.bak", "sub/c.txt"}}},
        {"patch over an earlier backup", {{"a.txt", kOld}, {"a.bak", "an earlier backup"}},
         Of(0, {Patching("a.txt", "a.bak", "a.txt")}), {{"a.txt", kNew}, {"a.bak", kOld}}, {},
         {{"a.bak", "a.txt"}}},
        {"add over an existing file", {{"d.txt", "old d"}}, Of(0, {AddRecord("d.txt", "the new d")}),
         {{"d.txt", "the new d"}}, {}, {}},
        {"new directory with a new file", {}, Of(0, {AddDirectoryRecord("n"), AddRecord("n\\e.txt", "e")}),
         {{"n/", ""}, {"n/e.txt", "e"}}, {}, {}},
        {"delete a file and its directory", {{"g/", ""}, {"g/h.txt", "h"}},
         Of(0, {DeleteRecord("g\\h.txt"), DeleteDirectoryRecord("g")}), {}, {}, {}},
        {"patch in place without hard links", {{"a.txt", kOld}, {"a.bak", "an earlier backup"}},
         Of(0, {Patching("a.txt", "a.bak", "a.txt")}), {{"a.txt", kNew}, {"a.bak", kOld}}, {},
         {{"a.bak", "a.txt"}}, true},
        {"patch to a new name without hard links, backup at the top", {{"sub/", ""}, {"sub/a.txt", kOld}},
         Of(0x10, {Patching("a.txt", "\\a.bak", "b.txt")}), {{"sub/", ""}, {"sub/b.txt", kNew}, {"a.bak", kOld}},
         {{"sub/a.txt", "sub/b.txt"}}, {{"a.bak", "sub/a.txt"}}, true},
        {"names outside ASCII", {{"caf\xC3\xA9/", ""}, {"caf\xC3\xA9/men\xC3\xBC.txt", kOld}, {"d\xC3\xA9j\xC3\xA0.txt", "gone"}},
         Of(0, {Patching("caf\x82\\men\x81.txt", "caf\x82\\men\x81.bak", "caf\x82\\men\x81.txt"),
                DeleteRecord("d\x82j\x85.txt"), AddDirectoryRecord("na\x8bve"), AddRecord("na\x8bve\\\x9b.txt", "cents")}),
         {{"caf\xC3\xA9/", ""}, {"caf\xC3\xA9/men\xC3\xBC.txt", kNew}, {"caf\xC3\xA9/men\xC3\xBC.bak", kOld},
          {"na\xC3\xAFve/", ""}, {"na\xC3\xAFve/\xC2\xA2.txt", "cents"}},
         {}, {{"caf\xC3\xA9/men\xC3\xBC.bak", "caf\xC3\xA9/men\xC3\xBC.txt"}}},
        {"a whole release",
         {{"a.txt", kOld}, {"sub/", ""}, {"sub/c.txt", kOld}, {"d.txt", "old d"}, {"g/", ""},
          {"g/h.txt", "h"}, {"keep.txt", "kept"}},
         Of(0x14, {Patching("a.txt", "a.bak", "a.txt"), Patching("c.txt", "c.bak", "c.txt"),
                   AddRecord("d.txt", "the new d"), DeleteRecord("g\\h.txt"), DeleteDirectoryRecord("g"),
                   AddDirectoryRecord("n"), AddRecord("n\\e.txt", "e")}),
         {{"a.txt", kNew}, {"sub/", ""}, {"sub/c.txt", kNew}, {"d.txt", "the new d"}, {"n/", ""},
          {"n/e.txt", "e"}, {"keep.txt", "kept"}},
         {},
         {{"a.bak", "a.txt"}, {"sub/c.bak", "sub/c.txt"}}},
    };
}

bool IsTemporary(const std::string &path) {
    size_t slash = path.rfind('/');
    return path.compare(slash == std::string::npos ? 0 : slash + 1, 9, "_UPDTEMP.") == 0;
}

Tree WithoutTemporaries(Tree t) {
    std::erase_if(t, [](const auto &entry) { return IsTemporary(entry.first); });
    return t;
}

// What is wrong with a tree that a run left with this status; empty when nothing is.
std::string Problems(const Scenario &s, const Tree &now, int status, bool killed) {
    std::string found;
    for (const auto &[path, content] : now) {
        if (path.back() == '/') continue;
        if (IsTemporary(path)) {
            if (!killed) found += "temporary file left: " + path + "\n";
            continue;
        }
        bool fits = (s.before.count(path) && s.before.at(path) == content) ||
                    (s.after.count(path) && s.after.at(path) == content);
        auto backup = s.backups.find(path);
        if (backup != s.backups.end() && content == s.before.at(backup->second)) fits = true;
        if (!fits) found += "neither old nor new content: " + path + "\n";
    }
    for (const auto &[path, content] : s.before) {
        if (path.back() == '/' || !s.after.count(path) || now.count(path)) continue;
        found += "lost: " + path + "\n";
    }
    for (const auto &[from, to] : s.moves) {
        bool oldThere = now.count(from) && now.at(from) == s.before.at(from);
        bool newThere = now.count(to) && now.at(to) == s.after.at(to);
        if (!oldThere && !newThere) found += "lost: " + from + " (to " + to + ")\n";
    }
    if (status == 0 && WithoutTemporaries(now) != s.after) found += "status 0 without the new tree\n";
    return found;
}

class ApplierFaultRun : public ApplierTest {
protected:
    void Plant(const Tree &t) {
        ClearTree();
        for (const auto &[path, content] : t) {
            if (path.back() == '/') MakeDir(path);
            else WriteFile(path, content);
        }
    }

    // Runs the update in a child to which the layer sends the signal at call n; returns the child's
    // status.
    int RunKilledAt(const std::string &updatePath, uint64_t n, int signal) {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            applier::CatchRunSignals();
            layer.ResetFaults();
            layer.KillAtCall(n, signal);
            _exit(RunEngineOnFile(updatePath) & 0xFF);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
    }
};

TEST_F(ApplierFaultRun, EveryCallFailsOrIsKilledInTurnAndNothingIsLost) {
    struct Fault {
        const char *what;
        int error;   // 0: the signal ends the run
        int signal;  // SIGKILL leaves what it finds; SIGTERM lets the run remove its temporary files
    } faults[] = {{"no space left", ENOSPC, 0}, {"permission denied", EACCES, 0}, {"I/O error", EIO, 0},
                  {"kill", 0, SIGKILL}, {"SIGTERM", 0, SIGTERM}};
    layer.SkipDiskWaits(true);
    int updates = 0, injected = 0, kills = 0, losses = 0, wrongReports = 0, temporaries = 0, badReruns = 0,
        markedLeft = 0;
    for (const Scenario &s : Scenarios()) {
        ++updates;
        std::string path = WriteUpdate(s.update);
        Plant(s.before);
        auto refuseLinks = [&] {
            if (s.withoutHardLinks) layer.Refuse("link", "*");
        };
        layer.Reset();
        refuseLinks();
        layer.ResetFaults();
        ASSERT_EQ(RunEngineOnFile(path), 0) << s.name << "\n" << Console();
        ASSERT_EQ(Snapshot(), s.after) << s.name;
        uint64_t calls = layer.FileSystemCalls();
        for (const Fault &f : faults) {
            for (uint64_t n = 1; n <= calls; ++n) {
                SCOPED_TRACE(std::string(s.name) + ", " + f.what + " at call " + std::to_string(n));
                Plant(s.before);
                layer.Reset();
                refuseLinks();
                layer.ResetFaults();
                int status;
                if (f.error) {
                    layer.FailCall(n, f.error);
                    status = RunEngineOnFile(path);
                    layer.ResetFaults();
                    ++injected;
                } else {
                    status = RunKilledAt(path, n, f.signal);
                    ++kills;
                }
                bool killed = f.signal == SIGKILL;
                std::string problems = Problems(s, Snapshot(), status, killed);
                losses += problems.find("lost") != std::string::npos ||
                          problems.find("neither") != std::string::npos;
                wrongReports += problems.find("status 0") != std::string::npos;
                temporaries += problems.find("temporary") != std::string::npos;
                EXPECT_EQ(problems, "") << "status " << status;
                EXPECT_EQ(layer.OpenFiles(), 0u);
                layer.Reset();
                refuseLinks();
                int rerun = RunEngineOnFile(path);
                Tree now = Snapshot();
                // What a killed run left marked as its own, the rerun removed.
                for (const auto &[name, content] : now) {
                    char mark[4];
                    if (IsTemporary(name) &&
                        lgetxattr((tree + "/" + name).c_str(), "user.applier.temporary", mark, sizeof mark) > 0) {
                        ++markedLeft;
                        ADD_FAILURE() << "marked temporary file left after the rerun: " << name;
                    }
                }
                if (killed) now = WithoutTemporaries(now);
                if (now != s.after) ++badReruns;
                EXPECT_EQ(now, s.after) << "rerun status " << rerun << "\n" << Console();
            }
        }
    }
    std::printf("fault run: %d updates, %d failed calls injected, %d kills; runs with a loss %d, "
                "with status 0 but not the new tree %d, with a temporary file left %d; reruns "
                "without the new tree %d, with a marked temporary file left %d\n",
                updates, injected, kills, losses, wrongReports, temporaries, badReruns, markedLeft);
}

}  // namespace
}  // namespace applier_test
