// applier_bench [MB]: builds two update files in a temporary folder, one holding a single OpAdd of
// MB megabytes (200 by default) and one holding an OpUpdate of an MB-megabyte file with a few
// hundred small changes, applies each with build/bin/applier, and prints the throughput and the
// peak memory of each run, the best of five. For comparison it times `lh5pack -d` on the same
// OpAdd data, and sets OpAdd against two decodes (the read-through before the first change, then
// the apply pass). APPLIER_BENCH_KEEP=1 keeps the folder.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "applier/update_format.h"
#include "lh5/encoder.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = std::string(PROJECT_BINARY_DIR) + "/bin/";

// Text-like content: words from a small vocabulary, so that it compresses about as well as
// source code does.
std::vector<uint8_t> MakeContent(size_t size, uint32_t seed) {
    static const char *words[] = {"int", "return", "the", "value", "for", "while", "if", "else",
                                  "static", "const", "char", "buffer", "file", "name", "size",
                                  "count", "(", ")", "{", "}", ";", "=", "+", "0", "1", "i", "n"};
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        const char *w = words[random() % (sizeof words / sizeof words[0])];
        while (*w && out.size() < size) out.push_back(static_cast<uint8_t>(*w++));
        if (out.size() < size) out.push_back(random() % 9 == 0 ? '\n' : ' ');
    }
    return out;
}

// Writes a framed update file, streaming the decompressed layout through the encoder.
class UpdateFile {
public:
    explicit UpdateFile(const std::string &path)
        : out_(path, std::ios::binary),
          encoder_(lh5::Options{}, [this](const uint8_t *d, size_t n) {
              out_.write(reinterpret_cast<const char *>(d), static_cast<std::streamsize>(n));
          }) {
        char frame[8] = {};
        out_.write(frame, 8);
    }
    void Put(const uint8_t *data, size_t n) {
        encoder_.Write(data, n);
        size_ += n;
    }
    uint64_t Size() const { return size_; }
    void Finish() {
        encoder_.Finish();
        uint8_t frame[8];
        applier::StoreU32(frame, static_cast<uint32_t>(encoder_.bytesOut()));
        applier::StoreU32(frame + 4, static_cast<uint32_t>(size_));
        out_.seekp(0);
        out_.write(reinterpret_cast<const char *>(frame), 8);
        out_.close();
    }

private:
    std::ofstream out_;
    lh5::Encoder encoder_;
    uint64_t size_ = 0;
};

void PutHeader(UpdateFile &file) {
    applier::UpdateFileHeader header{};
    header.recordCount = 1;
    uint8_t bytes[applier::kHeaderSize];
    applier::StoreHeader(header, bytes);
    file.Put(bytes, sizeof bytes);
}

void PutRecord(UpdateFile &file, const applier::UpdateRecord &record) {
    uint8_t bytes[applier::kRecordSize];
    applier::StoreRecord(record, bytes);
    file.Put(bytes, sizeof bytes);
}

// The patch from old to new: copies of the unchanged stretches, replacements of the changed
// bytes, inserts and skips where the length changes.
struct Patcher {
    std::vector<uint8_t> bytes;
    void Command(uint8_t kind, size_t length, const uint8_t *data = nullptr) {
        while (length > 0) {
            size_t n = length > 65535 ? 65535 : length;
            if (n < 64) {
                bytes.push_back(static_cast<uint8_t>(kind | n));
            } else {
                bytes.push_back(kind);
                bytes.push_back(static_cast<uint8_t>(n));
                bytes.push_back(static_cast<uint8_t>(n >> 8));
            }
            if (data) {
                bytes.insert(bytes.end(), data, data + n);
                data += n;
            }
            length -= n;
        }
    }
};

struct Timing {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time
    long peakKiB = 0;
    int status = -1;
};

Timing RunChild(const std::vector<std::string> &args, const std::string &cwd) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(120);
        if (!freopen("/dev/null", "w", stderr)) _exit(121);
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(122);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Timing t;
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.peakKiB = usage.ru_maxrss;
    t.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return t;
}

void Report(const char *what, size_t bytes, const Timing &t) {
    std::printf("%-24s %7.1f MB/s  %5.2f s wall  %5.2f s cpu  peak %5ld KiB  status %d\n", what,
                bytes / 1e6 / t.seconds, t.seconds, t.cpuSeconds, t.peakKiB, t.status);
}

}  // namespace

// Runs the programs and prints the figures. It runs in a process of its own (the generator execs
// it), so that the children it forks do not inherit the generator's memory in their peak figure.
int Measure(const fs::path &dir, size_t size) {
    std::string tree = (dir / "tree").string();
    // Each run five times, the fastest counts: writing hundreds of megabytes makes single wall
    // times vary with the page cache's write-back.
    Timing unpack, add, update;
    for (int round = 0; round < 5; ++round) {
        fs::remove(dir / "unpacked.bin");
        fs::remove(dir / "tree" / "added.bin");
        if (fs::exists(dir / "tree" / "big.bak")) fs::rename(dir / "tree" / "big.bak", dir / "tree" / "big.bin");
        Timing u = RunChild({kBin + "lh5pack", "-d", (dir / "content.lh5").string(),
                             (dir / "unpacked.bin").string()}, dir.string());
        Timing a = RunChild({kBin + "applier", (dir / "add.upd").string()}, tree);
        Timing p = RunChild({kBin + "applier", (dir / "update.upd").string()}, tree);
        if (round == 0 || u.seconds < unpack.seconds) unpack = u;
        // (the cpu figure is that of the fastest run by wall time)
        if (round == 0 || a.seconds < add.seconds) add = a;
        if (round == 0 || p.seconds < update.seconds) update = p;
    }
    Report("lh5pack -d (same data)", size, unpack);
    Report("applier OpAdd", size, add);
    Report("applier OpUpdate", size, update);
    std::printf("OpAdd speed / lh5pack -d speed: %.0f%% by wall time, %.0f%% by cpu time\n",
                100.0 * unpack.seconds / add.seconds, 100.0 * unpack.cpuSeconds / add.cpuSeconds);
    // APPLIER reads the whole stream once before the first change (structure, added files'
    // checksums), then again to apply it: OpAdd should cost no more than two decodes.
    std::printf("OpAdd time / two lh5pack -d times: %.0f%% by wall time, %.0f%% by cpu time\n",
                100.0 * add.seconds / (2 * unpack.seconds), 100.0 * add.cpuSeconds / (2 * unpack.cpuSeconds));
    bool same = fs::file_size(dir / "tree" / "added.bin") == size &&
                fs::file_size(dir / "unpacked.bin") == size;
    if (std::getenv("APPLIER_BENCH_KEEP")) std::printf("kept %s\n", dir.c_str());
    else fs::remove_all(dir);
    return add.status == 0 && update.status == 0 && same ? 0 : 1;
}

int main(int argc, char **argv) {
    if (argc == 4 && std::string(argv[1]) == "--measure")
        return Measure(argv[2], std::strtoul(argv[3], nullptr, 10));
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    size_t size = megabytes * 1000 * 1000;
    char pattern[] = "/tmp/applier-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    fs::path dir = pattern;
    fs::create_directories(dir / "tree");
    std::printf("generating %zu MB of content and two update files...\n", megabytes);
    std::vector<uint8_t> content = MakeContent(size, 1);

    // The OpAdd update.
    {
        UpdateFile file((dir / "add.upd").string());
        PutHeader(file);
        applier::UpdateRecord r{};
        r.opType = applier::OpAdd;
        std::snprintf(r.newName, sizeof r.newName, "added.bin");
        r.newChecksum = applier::ContentChecksum(0, content.data(), static_cast<uint32_t>(size));
        r.newSize = static_cast<uint32_t>(size);
        r.nextRecordOffset = static_cast<uint32_t>(applier::kHeaderSize + applier::kRecordSize + size);
        PutRecord(file, r);
        file.Put(content.data(), size);
        file.Finish();
    }
    // The same data framed for lh5pack -d.
    {
        std::string error;
        std::ofstream(dir / "content.bin", std::ios::binary)
            .write(reinterpret_cast<const char *>(content.data()), static_cast<std::streamsize>(size));
        if (!lh5::PackFile((dir / "content.bin").string(), (dir / "content.lh5").string(), {}, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        fs::remove(dir / "content.bin");
    }
    // The OpUpdate update: the old file is the content, the new one has a few hundred changes.
    std::mt19937 random(2);
    std::vector<size_t> places;
    for (int i = 0; i < 300; ++i) places.push_back(random() % (size - 64));
    std::sort(places.begin(), places.end());
    Patcher patch;
    uint16_t newSum = 0;
    size_t at = 0;
    for (size_t place : places) {
        if (place < at) continue;
        patch.Command(applier::PatchCopy, place - at);
        newSum = applier::ContentChecksum(newSum, content.data() + at, static_cast<uint32_t>(place - at));
        at = place;
        uint8_t changed[16];
        int n = 1 + random() % 16;
        for (int i = 0; i < n; ++i) changed[i] = static_cast<uint8_t>('A' + random() % 26);
        switch (random() % 3) {
        case 0: patch.Command(applier::PatchReplace, n, changed); at += n; break;
        case 1: patch.Command(applier::PatchInsert, n, changed); break;
        default: patch.Command(applier::PatchSkip, n); at += n; n = 0; break;
        }
        newSum = applier::ContentChecksum(newSum, changed, static_cast<uint32_t>(n));
    }
    patch.Command(applier::PatchCopy, size - at);
    newSum = applier::ContentChecksum(newSum, content.data() + at, static_cast<uint32_t>(size - at));
    patch.bytes.insert(patch.bytes.end(), {0, 0, 0});
    {
        UpdateFile file((dir / "update.upd").string());
        PutHeader(file);
        applier::UpdateRecord r{};
        r.opType = applier::OpUpdate;
        std::snprintf(r.oldName, sizeof r.oldName, "big.bin");
        std::snprintf(r.backupName, sizeof r.backupName, "big.bak");
        std::snprintf(r.newName, sizeof r.newName, "big.bin");
        r.oldChecksum = applier::ContentChecksum(0, content.data(), static_cast<uint32_t>(size));
        r.newChecksum = newSum;
        r.nextRecordOffset =
            static_cast<uint32_t>(applier::kHeaderSize + applier::kRecordSize + patch.bytes.size());
        PutRecord(file, r);
        file.Put(patch.bytes.data(), patch.bytes.size());
        file.Finish();
    }
    std::ofstream(dir / "tree" / "big.bin", std::ios::binary)
        .write(reinterpret_cast<const char *>(content.data()), static_cast<std::streamsize>(size));
    content = {};

    std::printf("update files: OpAdd %.1f MB, OpUpdate %.1f KB (patch of %zu bytes)\n",
                fs::file_size(dir / "add.upd") / 1e6, fs::file_size(dir / "update.upd") / 1e3,
                patch.bytes.size());
    std::fflush(stdout);
    std::string self = fs::read_symlink("/proc/self/exe").string(), sizeText = std::to_string(size);
    execl(self.c_str(), self.c_str(), "--measure", dir.c_str(), sizeText.c_str(),
          static_cast<char *>(nullptr));
    return 1;
}
