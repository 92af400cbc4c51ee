// An OS layer for tests: forwards to the POSIX layer, captures the console, hands out a scripted
// keyboard line and command line, and refuses chosen calls on demand, so that the engine's
// handling of every refused file-system call can be driven on purpose.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "applier/platform/os_layer.h"

namespace applier_test {

class TestLayer final : public applier::OsLayer {
public:
    TestLayer();
    ~TestLayer() override;

    // The argument text of the command line (the program name is "applier").
    void SetArguments(const std::string &text);
    // Forgets refusals, calls and console output.
    void Reset() {
        refused_.clear();
        calls_.clear();
        console_.clear();
    }
    void SetKeyboardLine(const std::string &line) { keyboard_ = line; }
    // Refuses every call of the named kind ("delete", "rename", "replace", "link", "mkdir",
    // "rmdir", "write", "flush", "dirflush", "stamp", "mode", "attrs", "create", "stale") whose host path is
    // path (for "replace" and "link", the new name). Writes, flushes, stamps, modes and attributes
    // are matched by the path the file was opened with. The path "*" refuses every call of the kind.
    void Refuse(const std::string &call, const std::string &path) { refused_.insert({call, path}); }
    // Every call made, in order, as "call path" lines.
    const std::string &Calls() const { return calls_; }
    const std::string &Console() const { return console_; }
    void ClearConsole() { console_.clear(); }
    // Files opened and not closed.
    size_t OpenFiles() const { return openPaths_.size(); }

    // Fault injection, counted over the file-system calls (everything but the console, keyboard,
    // command line and message resource), from 1. FailCall makes call n fail with the error
    // (errno) and run normally afterwards; KillAtCall ends the process with SIGKILL (or the given
    // signal) at call n, before the call does anything. 0 turns either off.
    void FailCall(uint64_t n, int error) {
        failAt_ = n;
        failError_ = error;
    }
    void KillAtCall(uint64_t n, int signal = 9) {
        killAt_ = n;
        killSignal_ = signal;
    }
    uint64_t FileSystemCalls() const { return fileSystemCalls_; }
    void ResetFaults() {
        failAt_ = killAt_ = fileSystemCalls_ = 0;
        faultsInjected_ = 0;
    }
    uint64_t FaultsInjected() const { return faultsInjected_; }
    // Flushes succeed without waiting for the disk (the fault run's thousands of runs would
    // spend their time there; what is flushed when is checked by the call log).
    void SkipDiskWaits(bool skip) { skipDiskWaits_ = skip; }

    int Open(const char *path, applier::OpenMode mode, applier::FileHandle *out) override;
    applier::UpdateFileOpen OpenUpdateFile(const char *path, applier::FileHandle *out) override;
    int Read(applier::FileHandle file, void *buffer, uint32_t count, uint32_t *got) override;
    int Write(applier::FileHandle file, const void *buffer, uint32_t count) override;
    int Seek(applier::FileHandle file, int64_t offset, applier::SeekOrigin origin,
             uint64_t *position) override;
    int Flush(applier::FileHandle file) override;
    int Close(applier::FileHandle file) override;
    int QueryWriteStamp(applier::FileHandle file, applier::WriteStamp *stamp) override;
    int SetWriteStamp(applier::FileHandle file, applier::WriteStamp stamp) override;
    int SetOwnerAndMode(applier::FileHandle file, const applier::FileFacts &like) override;
    int CopyAttributes(const char *path, applier::FileHandle file) override;
    int HoldTemporary(const char *path, applier::FileHandle file) override;
    int UnmarkTemporary(applier::FileHandle file) override;
    void ReleaseTemporary(const char *path) override;
    int RemoveStaleTemporary(const char *path) override;
    int Delete(const char *path) override;
    int Rename(const char *from, const char *to) override;
    int ReplaceFile(const char *from, const char *to) override;
    int MakeDirectory(const char *path) override;
    int RemoveDirectory(const char *path) override;
    applier::PathKindResult PathKind(const char *path) override;
    int QueryFile(const char *path, applier::FileFacts *facts) override;
    int HardLink(const char *existing, const char *newName) override;
    int FlushDirectory(const char *path) override;
    int FindFirst(const char *directory, const char *name, applier::FindKind kind,
                  applier::FindHandle *handle, applier::FindEntry *entry) override;
    int FindNext(applier::FindHandle handle, applier::FindEntry *entry) override;
    int FindClose(applier::FindHandle handle) override;
    int ConsoleWrite(const void *bytes, uint32_t count) override;
    int ReadKeyboardLine(const char *prompt, char *buffer, uint32_t capacity, uint32_t *length) override;
    // The prompt the last keyboard read showed.
    const std::string &Prompt() const { return prompt_; }
    int CommandLine(const char **text, uint32_t *size) override;
    int MessageResource(const uint8_t **bytes, uint32_t *size) override;
    [[noreturn]] void Exit(int status) override;

private:
    // Counts one file-system call; true when it is the one to fail (errno set).
    bool Injected();
    bool Refused(const std::string &call, const std::string &path);
    bool RefusedFor(const std::string &call, applier::FileHandle file);

    applier::OsLayer &real_;
    std::string console_;
    std::string keyboard_;
    std::string prompt_;
    std::string commandLine_;
    std::string calls_;
    std::set<std::pair<std::string, std::string>> refused_;
    std::map<applier::FileHandle, std::string> openPaths_;
    uint64_t fileSystemCalls_ = 0, failAt_ = 0, killAt_ = 0, faultsInjected_ = 0;
    int failError_ = 0, killSignal_ = 9;
    bool skipDiskWaits_ = false;
};

}  // namespace applier_test
