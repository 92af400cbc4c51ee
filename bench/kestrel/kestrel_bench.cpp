// kestrel on a generated 2 GB C file (made in a temporary folder and removed afterwards):
//   - kestrel view's side: opening the mapped file and painting the first window through the
//     plug-in, jumping to its end and painting the last window, a forward search through the
//     whole file, and the resident memory after each;
//   - kestrel cat: the time to the first page of output, MB/s and peak memory, for the file and
//     for /dev/zero cut after 1 GB.
// usage: kestrel_bench [--size MB] [--dir DIR]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kestrel/editor_window.h"
#include "kestrel/line_numbering.h"
#include "kestrel/mapped_text.h"
#include "kestrel/plugin_module.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// VmRSS or VmHWM of this process in MB.
double memoryMb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    }
    return -1;
}

// A C file of `megabytes` MB: a block of code repeated, with the line number in a comment so
// that the lines differ, and a marker on the very last line for the search.
void makeFile(const fs::path& path, long megabytes) {
    static const char* const kBlock =
        "/* A block of code that a header could hold. */\n"
        "static int table[16] = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987};\n"
        "int lookup(const char *name, int length) {\n"
        "    int hash = 0;\n"
        "    for (int i = 0; i < length; ++i) hash = hash * 31 + name[i]; // spread the bits\n"
        "    if (hash < 0) return -1;\n"
        "    return table[hash & 15] + 0x1F;\n"
        "}\n"
        "\n";
    std::string chunk;
    while (chunk.size() < (4u << 20)) chunk += kBlock;
    std::ofstream out(path, std::ios::binary);
    const size_t total = static_cast<size_t>(megabytes) << 20;
    for (size_t written = 0; written + chunk.size() < total; written += chunk.size()) out << chunk;
    out << "int the_end = 1; /* KESTREL_LAST_LINE */\n";
}

struct PluginRun {
    kestrel::PluginModule& plugin;
    kestrel::EditorWindow& window;
    void show(long top) {
        kestrel::EditorWindow::View view;
        view.topLine = top;
        view.height = 50;
        view.width = 160;
        view.shownWidth = 160;
        view.cursorLine = top;
        window.setView(view);
        window.refresh(plugin);
    }
};

// kestrel cat on path: milliseconds to the first output, MB/s over the bytes read, peak MB.
void timeCat(const std::string& kestrel, const std::string& path, long long limitBytes, const char* label) {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    Clock::time_point start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::execl(kestrel.c_str(), kestrel.c_str(), "cat", "--format=ansi", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(pipe[1]);
    static char buffer[1 << 20];
    double first = -1;
    long long total = 0;
    for (;;) {
        ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n <= 0) break;
        if (first < 0) first = millisecondsSince(start);
        total += n;
        if (limitBytes > 0 && total >= limitBytes) break;
    }
    ::close(pipe[0]);
    if (limitBytes > 0) ::kill(child, SIGTERM);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    double seconds = millisecondsSince(start) / 1000.0;
    std::printf("cat %-22s first page %7.1f ms  %6.1f s  %8.1f MB/s of output  peak %6.1f MB\n", label, first,
                seconds, static_cast<double>(total) / 1e6 / seconds, static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    long megabytes = 2048;
    fs::path dir = fs::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) megabytes = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    }
    const std::string plugin = PROJECT_BINARY_DIR "/lib/prismel.so";
    const std::string kestrelBinary = PROJECT_BINARY_DIR "/bin/kestrel";
    fs::path folder = dir / ("kestrel-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "big.c";
    std::printf("making %ld MB of C in %s\n", megabytes, folder.c_str());
    makeFile(file, megabytes);
    const double fileMb = static_cast<double>(fs::file_size(file)) / 1e6;
    {
        std::string error;
        auto module = kestrel::PluginModule::load(plugin, &kestrel::EditorWindow::control, error);
        if (!module) {
            std::fprintf(stderr, "kestrel_bench: %s\n", error.c_str());
            return 1;
        }
        std::printf("view: %.0f MB file, resident before opening %.1f MB\n", fileMb, memoryMb("VmRSS:"));
        // What kestrel view does: map the file and paint the first window; for the end, a new
        // editor numbered around the last line (the lines are not counted on the way); a search
        // from the top that finds the last line, which is then counted.
        Clock::time_point start = Clock::now();
        auto text = kestrel::MappedText::open(file.string(), error);
        kestrel::LineNumbering numbering(*text);
        auto window = std::make_unique<kestrel::EditorWindow>(1, file.string(), numbering);
        PluginRun{*module, *window}.show(0);
        std::printf("view open + first window   %8.2f ms  resident %6.1f MB\n", millisecondsSince(start),
                    memoryMb("VmRSS:"));

        start = Clock::now();
        window->close(*module);
        numbering.anchorAt(text->bytes().size() - 1);
        window = std::make_unique<kestrel::EditorWindow>(2, file.string(), numbering);
        const long last = numbering.lastLine();
        PluginRun{*module, *window}.show(std::max(0L, last - 49));
        std::printf("view jump to the end       %8.2f ms  resident %6.1f MB  (last line: %.40s)\n",
                    millisecondsSince(start), memoryMb("VmRSS:"), std::string(*numbering.line(last)).c_str());
        window->close(*module);

        start = Clock::now();
        size_t found = text->find("KESTREL_LAST_LINE", 0);
        double searchMs = millisecondsSince(start);
        numbering.useFileNumbers();
        window = std::make_unique<kestrel::EditorWindow>(3, file.string(), numbering);
        const long line = text->lineOf(found);
        PluginRun{*module, *window}.show(line);
        double ms = millisecondsSince(start);
        std::printf("view search whole file     %8.1f ms  %8.0f MB/s  resident %6.1f MB\n", searchMs,
                    fileMb / (searchMs / 1000.0), memoryMb("VmRSS:"));
        std::printf("view count its lines, show %8.1f ms  %8.0f MB/s  resident %6.1f MB  (line %ld)\n", ms - searchMs,
                    fileMb / ((ms - searchMs) / 1000.0), memoryMb("VmRSS:"), line + 1);
        std::printf("view peak resident         %8.1f MB\n", memoryMb("VmHWM:"));
        window->close(*module);
    }
    timeCat(kestrelBinary, file.string(), 0, "2 GB C file");
    timeCat(kestrelBinary, "/dev/zero", 1LL << 30, "/dev/zero, 1 GB out");
    fs::remove_all(folder);
    return 0;
}
