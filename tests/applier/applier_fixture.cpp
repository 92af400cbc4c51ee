// The temporary trees, child processes and expected texts of the APPLIER tests.
#include "applier_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "applier/driver.h"
#include "applier/message_resource.h"
#include "applier/message_texts.h"

namespace applier_test {

namespace fs = std::filesystem;

// Gives each test a private directory tree to work in, two ways to run the program on it, and the
// console text to compare with. SetUp enters the new tree and installs the test layer, which
// RunEngine then uses inside the test process; RunProgram starts the built binary as a child and
// collects its output through pipes. Update files are written beside the tree, so Snapshot sees
// only what a run did to the tree itself. TearDown undoes the setup and removes everything.
std::string Msg(int index) { return std::string(applier::kMessageTexts[index]) + " "; }

std::string Banner() { return Msg(0) + Msg(1) + Msg(2) + Msg(3); }

// Pads with zeros on the left, so 42 becomes "00000042".
std::string Count(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", value);
    return text;
}

std::string Summary(int dirsAdded, int dirsDeleted, int added, int deleted, int updated,
                    int upToDate) {
    // Each message brings its own trailing blank but a count has none, so the next message follows
    // the digits directly.
    return Msg(25) + Msg(26) + Count(dirsAdded) + Msg(27) + Count(dirsDeleted) + Msg(28) +
           Count(added) + Msg(29) + Count(deleted) + Msg(30) + Count(updated) + Msg(31) +
           Count(upToDate);
}

std::string ApplierProgram() { return std::string(PROJECT_BINARY_DIR) + "/bin/applier"; }

void ApplierTest::SetUp() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/applier-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    tree = root + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    // Taken before the chdir below, so that TearDown can go back.
    startDir_ = fs::current_path().string();
    ASSERT_EQ(chdir(tree.c_str()), 0);
    uint32_t size = 0;
    const uint8_t *resource = applier::MessageResourceBytes(&size);
    applier::SetMessageResource(resource, size);
    applier::SetOs(&layer);
}

void ApplierTest::TearDown() {
    // The layer is a member of the fixture and dies with it, so the engine must not keep its
    // address.
    applier::SetOs(nullptr);
    if (chdir(startDir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << startDir_;
    std::error_code ignored;
    // A test may have taken rights away. They are given back from the top down, each directory
    // before the iterator steps into it, or the removal could not reach the contents.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto &entry : fs::recursive_directory_iterator(root, ignored))
        if (entry.is_directory(ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

void ApplierTest::ClearTree() {
    // Only the entries go; the tree itself stays because it is the working directory.
    for (auto &entry : fs::directory_iterator(tree)) fs::remove_all(entry.path());
}

void ApplierTest::WriteFile(const std::string &path, const std::string &content) {
    fs::path p = fs::path(tree) / path;
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

std::string ApplierTest::ReadFile(const std::string &path) const {
    // A missing file reads as an empty string; use Exists to tell the two apart.
    std::ifstream in(fs::path(tree) / path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ApplierTest::Exists(const std::string &path) const {
    struct stat info;
    // lstat does not follow links, so a dangling link counts as existing.
    return lstat((tree + "/" + path).c_str(), &info) == 0;
}

void ApplierTest::MakeDir(const std::string &path) { fs::create_directories(fs::path(tree) / path); }

long long ApplierTest::ModifiedAt(const std::string &path) const {
    struct stat info;
    if (stat((tree + "/" + path).c_str(), &info) != 0) return -1;
    return static_cast<long long>(info.st_mtime);
}

std::map<std::string, std::string> ApplierTest::Snapshot() const {
    std::map<std::string, std::string> all;
    for (auto &entry : fs::recursive_directory_iterator(tree)) {
        std::string name = fs::relative(entry.path(), tree).string();
        // The slash keeps an empty directory distinct from an empty file of the same name.
        if (entry.is_directory()) all[name + "/"] = "";
        else all[name] = ReadFile(name);
    }
    return all;
}

std::string ApplierTest::WriteUpdateBytes(const std::string &framed, const std::string &name) {
    std::string path = root + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << framed;
    return path;
}

std::string ApplierTest::WriteUpdate(const Update &update, const std::string &name) {
    return WriteUpdateBytes(Frame(update.Layout()), name);
}

int ApplierTest::RunEngineOnFile(const std::string &path) {
    layer.SetArguments(path);
    // Leaves only this run's output for Console() to return.
    layer.ClearConsole();
    return applier::Run();
}

int ApplierTest::RunEngine(const Update &update) { return RunEngineOnFile(WriteUpdate(update)); }

ChildResult ApplierTest::RunProgram(const std::vector<std::string> &args, const std::string &stdinText,
                                    const std::string &stdinPath) {
    ChildResult result;
    int errPipe[2], outPipe[2], inPipe[2];
    if (pipe(errPipe) != 0 || pipe(outPipe) != 0 || pipe(inPipe) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: the password comes from standard input
        int input = stdinPath.empty() ? inPipe[0] : open(stdinPath.c_str(), O_RDONLY);
        dup2(input, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(inPipe[1]);
        close(errPipe[0]);
        close(outPipe[0]);
        if (chdir(tree.c_str()) != 0) _exit(120);
        std::string program = ApplierProgram();
        std::vector<char *> argv;
        argv.push_back(program.data());
        std::vector<std::string> copies(args);
        for (std::string &a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    close(inPipe[0]);
    close(errPipe[1]);
    close(outPipe[1]);
    // A child that ends without reading its input (as APPLIER does when it refuses a pipe) must
    // not kill the test with SIGPIPE: the write then fails with EPIPE, which is no fault.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    if (!stdinText.empty() && write(inPipe[1], stdinText.data(), stdinText.size()) < 0 && errno != EPIPE)
        ADD_FAILURE() << "cannot feed standard input";
    sigaction(SIGPIPE, &previous, nullptr);
    close(inPipe[1]);
    // Both outputs are small: the child never fills the other pipe while one is read to its end.
    for (auto [fd, text] : {std::pair{errPipe[0], &result.console}, std::pair{outPipe[0], &result.output}}) {
        char buffer[4096];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text->append(buffer, static_cast<size_t>(n));
        }
        close(fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace applier_test
