// The forwarding, capturing and refusing test layer.
#include "test_layer.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace applier_test {

using namespace applier;

// An empty argument text is set at once, so CommandLine has a well-formed 9-byte text, "applier"
// and two NULs, even if a test never sets one.
TestLayer::TestLayer() : real_(PosixOs()) { SetArguments(""); }
TestLayer::~TestLayer() {
    // Handles still open are closed on the real layer directly, so this neither counts as a
    // file-system call nor triggers a fault.
    for (auto &[handle, path] : openPaths_) real_.Close(handle);
}

void TestLayer::SetArguments(const std::string &text) {
    // The NULs are added as characters because a string literal would end at them. The argument
    // text "-x" gives 7 + 1 + 2 + 1 = 11 bytes.
    commandLine_ = std::string("applier") + '\0' + text + '\0';
}

bool TestLayer::Injected() {
    ++fileSystemCalls_;
    if (fileSystemCalls_ == killAt_) raise(killSignal_);
    if (fileSystemCalls_ != failAt_) return false;
    ++faultsInjected_;
    errno = failError_;
    return true;
}

bool TestLayer::Refused(const std::string &call, const std::string &path) {
    calls_ += call + " " + path + "\n";
    return refused_.count({call, path}) > 0 || refused_.count({call, "*"}) > 0;
}

bool TestLayer::RefusedFor(const std::string &call, FileHandle file) {
    auto it = openPaths_.find(file);
    if (it == openPaths_.end()) return false;
    if (call != "write") calls_ += call + " " + it->second + "\n";
    return refused_.count({call, it->second}) > 0 || refused_.count({call, "*"}) > 0;
}

int TestLayer::Open(const char *path, OpenMode mode, FileHandle *out) {
    if (Injected()) return 0;
    // Opening for reading is neither logged nor refusable; other modes count as "create".
    if (mode != OpenRead && Refused("create", path)) return 0;
    if (!real_.Open(path, mode, out)) return 0;
    // The path is stored only after success, when the handle is valid. Later calls get just the
    // handle, and RefusedFor needs this entry to match them by path.
    openPaths_[*out] = path;
    return 1;
}

UpdateFileOpen TestLayer::OpenUpdateFile(const char *path, FileHandle *out) {
    if (Injected()) return UpdateFileMissing;
    UpdateFileOpen opened = real_.OpenUpdateFile(path, out);
    if (opened == UpdateFileOpened) openPaths_[*out] = path;
    return opened;
}

int TestLayer::Read(FileHandle file, void *buffer, uint32_t count, uint32_t *got) {
    if (Injected()) return 0;
    return real_.Read(file, buffer, count, got);
}

int TestLayer::Write(FileHandle file, const void *buffer, uint32_t count) {
    if (Injected()) return 0;
    if (RefusedFor("write", file)) return 0;
    return real_.Write(file, buffer, count);
}

int TestLayer::Seek(FileHandle file, int64_t offset, SeekOrigin origin, uint64_t *position) {
    if (Injected()) return 0;
    return real_.Seek(file, offset, origin, position);
}

int TestLayer::Flush(FileHandle file) {
    if (Injected()) return 0;
    if (RefusedFor("flush", file)) return 0;
    // Skipping comes after the fault and refusal checks, so call numbers and the log stay the same
    // with or without disk waits.
    return skipDiskWaits_ || real_.Flush(file);
}

int TestLayer::Close(FileHandle file) {
    bool failed = Injected();
    openPaths_.erase(file);
    // The real close runs even when a failure is injected, so the caller sees an error but no
    // descriptor leaks.
    return real_.Close(file) && !failed;
}

int TestLayer::QueryWriteStamp(FileHandle file, WriteStamp *stamp) {
    if (Injected()) return 0;
    return real_.QueryWriteStamp(file, stamp);
}

int TestLayer::SetWriteStamp(FileHandle file, WriteStamp stamp) {
    if (Injected()) return 0;
    if (RefusedFor("stamp", file)) return 0;
    return real_.SetWriteStamp(file, stamp);
}

int TestLayer::SetOwnerAndMode(FileHandle file, const FileFacts &like) {
    // The || stops at an injected fault, so such a call is not logged as "mode".
    if (Injected() || RefusedFor("mode", file)) return 0;
    return real_.SetOwnerAndMode(file, like);
}

int TestLayer::CopyAttributes(const char *path, FileHandle file) {
    if (Injected() || RefusedFor("attrs", file)) return 0;
    return real_.CopyAttributes(path, file);
}

// Holding and releasing names touch nothing on disk: they are logged, never failed.
int TestLayer::HoldTemporary(const char *path, FileHandle file) {
    calls_ += std::string("hold ") + path + "\n";
    return real_.HoldTemporary(path, file);
}

int TestLayer::UnmarkTemporary(FileHandle file) {
    if (Injected()) return 0;
    return real_.UnmarkTemporary(file);
}

void TestLayer::ReleaseTemporary(const char *path) {
    calls_ += std::string("release ") + path + "\n";
    real_.ReleaseTemporary(path);
}

int TestLayer::RemoveStaleTemporary(const char *path) {
    if (Injected()) return 0;
    if (Refused("stale", path)) return 0;
    return real_.RemoveStaleTemporary(path);
}

int TestLayer::Delete(const char *path) {
    if (Injected()) return 0;
    if (Refused("delete", path)) return 0;
    return real_.Delete(path);
}

int TestLayer::Rename(const char *from, const char *to) {
    if (Injected()) return 0;
    if (Refused("rename", from)) return 0;
    return real_.Rename(from, to);
}

int TestLayer::ReplaceFile(const char *from, const char *to) {
    if (Injected()) return 0;
    // The match is on the new name, unlike Rename, which matches the old one: refusing "rename"
    // for "a" does not stop a rename from "b" to "a".
    if (Refused("replace", to)) return 0;
    return real_.ReplaceFile(from, to);
}

int TestLayer::MakeDirectory(const char *path) {
    if (Injected()) return 0;
    if (Refused("mkdir", path)) return 0;
    return real_.MakeDirectory(path);
}

int TestLayer::RemoveDirectory(const char *path) {
    if (Injected()) return 0;
    if (Refused("rmdir", path)) return 0;
    return real_.RemoveDirectory(path);
}

PathKindResult TestLayer::PathKind(const char *path) {
    // The result is a kind and not a success flag, so an injected failure is reported as
    // PathOther.
    if (Injected()) return PathOther;
    return real_.PathKind(path);
}

int TestLayer::QueryFile(const char *path, FileFacts *facts) {
    if (Injected()) return 0;
    return real_.QueryFile(path, facts);
}

int TestLayer::HardLink(const char *existing, const char *newName) {
    if (Injected() || Refused("link", newName)) return 0;
    return real_.HardLink(existing, newName);
}

int TestLayer::FlushDirectory(const char *path) {
    if (Injected() || Refused("dirflush", path)) return 0;
    return skipDiskWaits_ || real_.FlushDirectory(path);
}

int TestLayer::FindFirst(const char *directory, const char *name, FindKind kind,
                         FindHandle *handle, FindEntry *entry) {
    if (Injected()) return 0;
    return real_.FindFirst(directory, name, kind, handle, entry);
}

int TestLayer::FindNext(FindHandle handle, FindEntry *entry) {
    if (Injected()) return 0;
    return real_.FindNext(handle, entry);
}

int TestLayer::FindClose(FindHandle handle) {
    bool failed = Injected();
    // As with Close, the real search handle is released before the injected failure is reported.
    return real_.FindClose(handle) && !failed;
}

// Console, keyboard, command line and message calls skip Injected, so extra output does not shift
// the numbers of file-system calls.
int TestLayer::ConsoleWrite(const void *bytes, uint32_t count) {
    console_.append(static_cast<const char *>(bytes), count);
    return 1;
}

int TestLayer::ReadKeyboardLine(const char *prompt, char *buffer, uint32_t capacity, uint32_t *length) {
    prompt_ = prompt;
    // A line longer than the buffer is cut: "Secret" with a capacity of 4 gives "Secr" and a
    // length of 4. No NUL is added, and the line is not used up, so the next read gets it again.
    uint32_t n = keyboard_.size() < capacity ? static_cast<uint32_t>(keyboard_.size()) : capacity;
    std::memcpy(buffer, keyboard_.data(), n);
    *length = n;
    return 1;
}

// The pointer leads into commandLine_ and holds until the next SetArguments. The size counts the
// NULs, which the reader needs since the text does not end at the first one.
int TestLayer::CommandLine(const char **text, uint32_t *size) {
    *text = commandLine_.data();
    *size = static_cast<uint32_t>(commandLine_.size());
    return 1;
}

int TestLayer::MessageResource(const uint8_t **bytes, uint32_t *size) {
    return real_.MessageResource(bytes, size);
}

// This ends the whole test process, and std::exit does not run destructors of local objects on the
// stack.
void TestLayer::Exit(int status) { std::exit(status); }

}  // namespace applier_test
