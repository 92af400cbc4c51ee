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
    // Refuses every call of the named kind ("delete", "rename", "replace", "mkdir", "rmdir",
    // "write", "flush", "stamp", "create") whose host path is path. Writes, flushes and stamps
    // are matched by the path the file was opened with.
    void Refuse(const std::string &call, const std::string &path) { refused_.insert({call, path}); }
    // Every call made, in order, as "call path" lines.
    const std::string &Calls() const { return calls_; }
    const std::string &Console() const { return console_; }
    void ClearConsole() { console_.clear(); }
    // Files opened and not closed.
    size_t OpenFiles() const { return openPaths_.size(); }

    int Open(const char *path, applier::OpenMode mode, applier::FileHandle *out) override;
    int Read(applier::FileHandle file, void *buffer, uint32_t count, uint32_t *got) override;
    int Write(applier::FileHandle file, const void *buffer, uint32_t count) override;
    int Seek(applier::FileHandle file, int64_t offset, applier::SeekOrigin origin,
             uint64_t *position) override;
    int Flush(applier::FileHandle file) override;
    int Close(applier::FileHandle file) override;
    int QueryWriteStamp(applier::FileHandle file, applier::WriteStamp *stamp) override;
    int SetWriteStamp(applier::FileHandle file, applier::WriteStamp stamp) override;
    int Delete(const char *path) override;
    int Rename(const char *from, const char *to) override;
    int ReplaceFile(const char *from, const char *to) override;
    int MakeDirectory(const char *path) override;
    int RemoveDirectory(const char *path) override;
    applier::PathKindResult PathKind(const char *path) override;
    int FindFirst(const char *directory, const char *name, applier::FindKind kind,
                  applier::FindHandle *handle, applier::FindEntry *entry) override;
    int FindNext(applier::FindHandle handle, applier::FindEntry *entry) override;
    int FindClose(applier::FindHandle handle) override;
    int ConsoleWrite(const void *bytes, uint32_t count) override;
    int ReadKeyboardLine(char *buffer, uint32_t capacity, uint32_t *length) override;
    int CommandLine(const char **text, uint32_t *size) override;
    int MessageResource(const uint8_t **bytes, uint32_t *size) override;
    [[noreturn]] void Exit(int status) override;

private:
    bool Refused(const std::string &call, const std::string &path);
    bool RefusedFor(const std::string &call, applier::FileHandle file);

    applier::OsLayer &real_;
    std::string console_;
    std::string keyboard_;
    std::string commandLine_;
    std::string calls_;
    std::set<std::pair<std::string, std::string>> refused_;
    std::map<applier::FileHandle, std::string> openPaths_;
};

}  // namespace applier_test
