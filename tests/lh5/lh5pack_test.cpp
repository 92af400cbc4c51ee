// lh5pack as a user meets it: packs and unpacks files (both modes), refuses bad command lines
// with status 2, and names the file and the reason, also with status 2, when a file is missing
// or a stream is damaged, leaving no half-written output behind; never writes over its input or over
// anything but a regular file.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tests/lh5/support.h"

namespace lh5test {
namespace {

const std::string kTool = std::string(PROJECT_BINARY_DIR) + "/bin/lh5pack";

// Runs lh5pack with arguments; returns the status and what it wrote to stderr.
// `before` is shell text run first (limits for the run).
int Lh5pack(const std::string &args, const ScratchDir &dir, std::string *err = nullptr,
            const std::string &before = "") {
    const std::string errPath = dir / "stderr";
    const int status = RunShell(before + Quote(kTool) + " " + args + " >" + Quote(dir / "stdout") + " 2>" +
                                Quote(errPath));
    if (err) {
        const Bytes e = ReadFile(errPath);
        err->assign(e.begin(), e.end());
    }
    return status;
}

TEST(Lh5pack, PacksAndUnpacksInBothModes) {
    ScratchDir dir("lh5pack");
    for (const char *name : {"empty", "text_8193", "own_binary_120k"}) {
        for (const char *mode : {"", "--best "}) {
            SCOPED_TRACE(std::string(mode) + name);
            const Bytes &in = InputNamed(name);
            WriteFile(dir / "in", in);
            ASSERT_EQ(Lh5pack(std::string(mode) + Quote(dir / "in") + " " + Quote(dir / "packed"), dir), 0);
            const Bytes packed = ReadFile(dir / "packed");
            ASSERT_GE(packed.size(), 8u);
            EXPECT_EQ(packed[4] | packed[5] << 8 | packed[6] << 16 | uint32_t(packed[7]) << 24, in.size());
            ASSERT_EQ(Lh5pack("-d " + Quote(dir / "packed") + " " + Quote(dir / "out"), dir), 0);
            EXPECT_EQ(ReadFile(dir / "out"), in);
        }
    }
}

TEST(Lh5pack, HelpAndUsageErrors) {
    ScratchDir dir("lh5pack-usage");
    EXPECT_EQ(Lh5pack("--help", dir), 0);
    const Bytes help = ReadFile(dir / "stdout");
    EXPECT_NE(std::string(help.begin(), help.end()).find("usage: lh5pack"), std::string::npos);
    struct Case {
        const char *args;
        const char *says;
    };
    const Case cases[] = {{"", "expected two files"},
                          {"onlyone", "expected two files"},
                          {"a b c", "expected two files"},
                          {"--fast a b", "unknown option '--fast'"},
                          {"-dq a b", "unknown option '-q' in '-dq'"},
                          {"-d --best a b", "--best applies to packing only"},
                          {"-d --threads 2 a b", "--threads applies to packing only"},
                          {"--threads 0 a b", "--threads takes a number of threads from 1"},
                          {"-j x a b", "-j takes a number of threads from 1"},
                          {"--piece-size 8 a b", "--piece-size takes a size in KiB from 16"}};
    for (const Case &c : cases) {
        std::string err;
        EXPECT_EQ(Lh5pack(c.args, dir, &err), 2) << c.args;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.args << ": " << err;
    }
}

TEST(Lh5pack, FailuresNameTheFileAndLeaveNoOutput) {
    ScratchDir dir("lh5pack-fail");
    std::string err;
    const std::string missing = dir / "missing";
    // An input that cannot be opened leaves an existing output alone.
    WriteFile(dir / "o", Bytes{'k', 'e', 'e', 'p'});
    EXPECT_EQ(Lh5pack(Quote(missing) + " " + Quote(dir / "o"), dir, &err), 2);
    EXPECT_NE(err.find(missing + ": No such file"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(dir / "o"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(Lh5pack("-d " + Quote(missing) + " " + Quote(dir / "o"), dir, &err), 2);
    EXPECT_NE(err.find(missing), std::string::npos) << err;
    EXPECT_EQ(Lh5pack(Quote(dir / "stdout") + " " + Quote(dir / "no/such/dir/o"), dir, &err), 2);
    EXPECT_NE(err.find("no/such/dir/o"), std::string::npos) << err;

    // A stream cut short, and one shorter than its header.
    WriteFile(dir / "in", InputNamed("text_60k"));
    ASSERT_EQ(Lh5pack(Quote(dir / "in") + " " + Quote(dir / "packed"), dir), 0);
    Bytes packed = ReadFile(dir / "packed");
    WriteFile(dir / "cut", Bytes(packed.begin(), packed.begin() + long(packed.size() / 2)));
    EXPECT_EQ(Lh5pack("-d " + Quote(dir / "cut") + " " + Quote(dir / "out"), dir, &err), 2);
    EXPECT_NE(err.find("damaged stream"), std::string::npos) << err;
    EXPECT_NE(access((dir / "out").c_str(), F_OK), 0) << "partial output left behind";
    WriteFile(dir / "tiny", Bytes(3, 0));
    EXPECT_EQ(Lh5pack("-d " + Quote(dir / "tiny") + " " + Quote(dir / "out"), dir, &err), 2);
    EXPECT_NE(err.find("not a framed stream"), std::string::npos) << err;
}

// The names in a folder that neither the test nor lh5pack's own output made: leftovers.
std::vector<std::string> Leftovers(const ScratchDir &dir) {
    std::vector<std::string> found;
    DIR *d = opendir(dir.path().c_str());
    while (dirent *e = d ? readdir(d) : nullptr) {
        const std::string name = e->d_name;
        if (name.find(".lh5pack.") != std::string::npos) found.push_back(name);
    }
    if (d) closedir(d);
    return found;
}

// Packing and unpacking onto the input itself, under its own name, another spelling or a hard
// link, is refused before the input is touched.
TEST(Lh5pack, RefusesToWriteOverItsInput) {
    ScratchDir dir("lh5pack-self");
    const Bytes text = InputNamed("text_60k");
    WriteFile(dir / "plain", text);
    ASSERT_EQ(Lh5pack(Quote(dir / "plain") + " " + Quote(dir / "packed"), dir), 0);
    const Bytes packed = ReadFile(dir / "packed");
    ASSERT_EQ(link((dir / "plain").c_str(), (dir / "plain-link").c_str()), 0);
    ASSERT_EQ(link((dir / "packed").c_str(), (dir / "packed-link").c_str()), 0);
    struct Case {
        const char *mode;
        const char *in;
        const char *out;
    };
    const Case cases[] = {{"", "plain", "plain"},
                          {"", "plain", "./plain"},
                          {"", "plain", "plain-link"},
                          {"--best ", "plain", "plain"},
                          {"-d ", "packed", "packed"},
                          {"-d ", "packed", "packed-link"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + c.in + " " + c.out);
        std::string err;
        EXPECT_EQ(Lh5pack(c.mode + Quote(dir / c.in) + " " + Quote(dir / c.out), dir, &err), 2);
        EXPECT_NE(err.find("is the input file"), std::string::npos) << err;
        EXPECT_EQ(ReadFile(dir / "plain"), text);
        EXPECT_EQ(ReadFile(dir / "packed"), packed);
    }
    EXPECT_TRUE(Leftovers(dir).empty());
}

// An output that exists and is not a regular file is refused and left as it is: a device node
// (as root), a directory, a pipe, a symbolic link.
TEST(Lh5pack, RefusesOutputsThatAreNotRegularFiles) {
    ScratchDir dir("lh5pack-special");
    WriteFile(dir / "in", InputNamed("text_8193"));
    ASSERT_EQ(Lh5pack(Quote(dir / "in") + " " + Quote(dir / "packed"), dir), 0);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("in", (dir / "link").c_str()), 0);
    std::vector<std::string> outputs = {"folder", "pipe", "link"};
    // The same device as /dev/full, where every write fails: the case that once lost the node.
    if (mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) outputs.push_back("full");
    for (const std::string &out : outputs) {
        for (const char *mode : {"", "-d "}) {
            SCOPED_TRACE(mode + out);
            struct stat before {};
            ASSERT_EQ(lstat((dir / out).c_str(), &before), 0);
            const std::string in = *mode ? "packed" : "in";
            std::string err;
            EXPECT_EQ(Lh5pack(mode + Quote(dir / in) + " " + Quote(dir / out), dir, &err), 2);
            EXPECT_NE(err.find(dir / out), std::string::npos) << err;
            EXPECT_TRUE(err.find("not a regular file") != std::string::npos ||
                        err.find("symbolic link") != std::string::npos)
                << err;
            struct stat after {};
            ASSERT_EQ(lstat((dir / out).c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
    }
    EXPECT_EQ(ReadFile(dir / "in"), InputNamed("text_8193"));
    EXPECT_TRUE(Leftovers(dir).empty());
}

// A run that fails keeps the old output whole and leaves no temporary file; a run that succeeds
// replaces the output and keeps its permission bits.
TEST(Lh5pack, ReplacesAnOutputOnlyWhenDone) {
    ScratchDir dir("lh5pack-replace");
    const Bytes old = {'o', 'l', 'd'};
    WriteFile(dir / "in", InputNamed("text_60k"));
    ASSERT_EQ(Lh5pack(Quote(dir / "in") + " " + Quote(dir / "packed"), dir), 0);
    Bytes packed = ReadFile(dir / "packed");
    WriteFile(dir / "cut", Bytes(packed.begin(), packed.begin() + long(packed.size() / 2)));
    WriteFile(dir / "out", old);
    ASSERT_EQ(chmod((dir / "out").c_str(), 0600), 0);
    EXPECT_EQ(Lh5pack("-d " + Quote(dir / "cut") + " " + Quote(dir / "out"), dir), 2);
    EXPECT_EQ(ReadFile(dir / "out"), old);
    EXPECT_TRUE(Leftovers(dir).empty());

    ASSERT_EQ(Lh5pack("-d " + Quote(dir / "packed") + " " + Quote(dir / "out"), dir), 0);
    EXPECT_EQ(ReadFile(dir / "out"), InputNamed("text_60k"));
    ASSERT_EQ(Lh5pack(Quote(dir / "in") + " " + Quote(dir / "out"), dir), 0);
    EXPECT_EQ(ReadFile(dir / "out"), packed);
    struct stat st {};
    ASSERT_EQ(stat((dir / "out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(Leftovers(dir).empty());
}

// A write that fails while unpacking (here the file size limit, met in the first chunk written
// and, with a larger output, while later chunks wait) is reported with the reason; the old output
// stays whole and no temporary file is left.
TEST(Lh5pack, ReportsAWriteThatFails) {
    ScratchDir dir("lh5pack-write-fails");
    Bytes large;
    for (int i = 0; i < 8; ++i) {
        const Bytes &part = InputNamed(i % 2 ? "text_60k" : "own_binary_120k");
        large.insert(large.end(), part.begin(), part.end());
    }
    const Bytes old = {'o', 'l', 'd'};
    for (const Bytes &in : {InputNamed("own_binary_120k"), large}) {
        SCOPED_TRACE(in.size());
        WriteFile(dir / "in", in);
        ASSERT_EQ(Lh5pack(Quote(dir / "in") + " " + Quote(dir / "packed"), dir), 0);
        WriteFile(dir / "out", old);
        std::string err;
        // 64 blocks of 512 bytes; SIGXFSZ ignored, so that the write fails with EFBIG instead.
        EXPECT_EQ(Lh5pack("-d " + Quote(dir / "packed") + " " + Quote(dir / "out"), dir, &err,
                          "ulimit -f 64; trap '' XFSZ; "),
                  2);
        EXPECT_NE(err.find(dir / "out" + ": " + std::strerror(EFBIG)), std::string::npos) << err;
        EXPECT_EQ(ReadFile(dir / "out"), old);
        EXPECT_TRUE(Leftovers(dir).empty());
    }
}

// Packing on several threads: 16 KiB pieces cut the input into many, whose streams are joined
// into one. The bytes are the same for every number of threads of two or more, and decode in our
// reader and in lhasa.
Bytes ManyPieces() {
    Bytes in;
    for (const char *name : {"own_binary_120k", "text_60k", "records_50k", "text_with_noise"}) {
        const Bytes &part = InputNamed(name);
        in.insert(in.end(), part.begin(), part.end());
    }
    return in;
}

constexpr size_t kTestPiece = 16384;
const std::string kSmallPieces = "--piece-size 16 ";

TEST(Lh5pack, ThreadsGiveTheSameStreamWhateverTheirNumber) {
    ScratchDir dir("lh5pack-threads");
    const Bytes in = ManyPieces();
    ASSERT_GT(in.size(), 10 * kTestPiece);
    WriteFile(dir / "in", in);
    for (const char *mode : {"", "--best "}) {
        SCOPED_TRACE(mode);
        Bytes first;
        for (const char *threads : {"2", "3", "8"}) {
            SCOPED_TRACE(threads);
            ASSERT_EQ(Lh5pack(std::string(mode) + kSmallPieces + "--threads " + threads + " " +
                                  Quote(dir / "in") + " " + Quote(dir / "packed"),
                              dir),
                      0);
            const Bytes packed = ReadFile(dir / "packed");
            if (first.empty()) first = packed;
            EXPECT_EQ(packed, first);
        }
        ASSERT_EQ(Lh5pack("-d " + Quote(dir / "packed") + " " + Quote(dir / "out"), dir), 0);
        EXPECT_EQ(ReadFile(dir / "out"), in);
        // The one-thread stream is another (the default parses otherwise on several threads).
        ASSERT_EQ(Lh5pack(std::string(mode) + "--threads 1 " + Quote(dir / "in") + " " +
                              Quote(dir / "one"),
                          dir),
                  0);
        EXPECT_NE(ReadFile(dir / "one"), first);
        if (!HaveProgram("lhasa")) continue;
        const Bytes data(first.begin() + 8, first.end());
        WriteFile(dir / "a.lzh", WriteArchive("in", "-lh5-", data, in, 1));
        EXPECT_EQ(RunShell("lhasa t " + Quote(dir / "a.lzh") + " >/dev/null 2>&1"), 0);
        ASSERT_EQ(RunShell("lhasa pq " + Quote(dir / "a.lzh") + " > " + Quote(dir / "lhasa.out")), 0);
        EXPECT_EQ(ReadFile(dir / "lhasa.out"), in);
    }
}

TEST(Lh5pack, InputsUnderTwoPiecesGetTheOneThreadStream) {
    ScratchDir dir("lh5pack-small");
    const Bytes all = ManyPieces();
    struct Case {
        size_t size;
        bool pieces;  // packed in pieces: a stream other than the one-thread one
    };
    const Case cases[] = {{0, false},
                          {kTestPiece, false},
                          {kTestPiece + 1, false},
                          {2 * kTestPiece - 1, false},
                          {2 * kTestPiece, true},
                          {2 * kTestPiece + 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes in(all.begin(), all.begin() + long(c.size));
        WriteFile(dir / "in", in);
        ASSERT_EQ(Lh5pack(kSmallPieces + "--threads 4 " + Quote(dir / "in") + " " +
                              Quote(dir / "packed"),
                          dir),
                  0);
        ASSERT_EQ(Lh5pack("--threads 1 " + Quote(dir / "in") + " " + Quote(dir / "one"), dir), 0);
        EXPECT_EQ(ReadFile(dir / "packed") != ReadFile(dir / "one"), c.pieces);
        ASSERT_EQ(Lh5pack("-d " + Quote(dir / "packed") + " " + Quote(dir / "out"), dir), 0);
        EXPECT_EQ(ReadFile(dir / "out"), in);
    }
}

// A write that fails while the pieces are joined leaves no output and names OUT.
TEST(Lh5pack, ReportsAWriteThatFailsWhilePackingInPieces) {
    ScratchDir dir("lh5pack-pieces-write-fails");
    WriteFile(dir / "in", ManyPieces());
    std::string err;
    EXPECT_EQ(Lh5pack(kSmallPieces + "--threads 3 " + Quote(dir / "in") + " " + Quote(dir / "out"),
                      dir, &err, "ulimit -f 64; trap '' XFSZ; "),
              2);
    EXPECT_NE(err.find(dir / "out" + ": " + std::strerror(EFBIG)), std::string::npos) << err;
    EXPECT_TRUE(Leftovers(dir).empty());
    EXPECT_NE(access((dir / "out").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace lh5test
