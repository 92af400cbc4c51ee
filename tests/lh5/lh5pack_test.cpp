// lh5pack as a user meets it: packs and unpacks files (both modes), refuses bad command lines
// with status 2, and names the file and the reason with status 1 when a file is missing or a
// stream is damaged, leaving no half-written output behind.
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/lh5/support.h"

namespace lh5test {
namespace {

const std::string kTool = std::string(PROJECT_BINARY_DIR) + "/bin/lh5pack";

// Runs lh5pack with arguments; returns the status and what it wrote to stderr.
int Lh5pack(const std::string &args, const ScratchDir &dir, std::string *err = nullptr) {
    const std::string errPath = dir / "stderr";
    const int status = RunShell(Quote(kTool) + " " + args + " >" + Quote(dir / "stdout") + " 2>" +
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
                          {"--fast a b", "unknown option --fast"},
                          {"-d --best a b", "--best applies to packing only"}};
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
    EXPECT_EQ(Lh5pack(Quote(missing) + " " + Quote(dir / "o"), dir, &err), 1);
    EXPECT_NE(err.find(missing + ": No such file"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(dir / "o"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(Lh5pack("-d " + Quote(missing) + " " + Quote(dir / "o"), dir, &err), 1);
    EXPECT_NE(err.find(missing), std::string::npos) << err;
    EXPECT_EQ(Lh5pack(Quote(dir / "stdout") + " " + Quote(dir / "no/such/dir/o"), dir, &err), 1);
    EXPECT_NE(err.find("no/such/dir/o"), std::string::npos) << err;

    // A stream cut short, and one shorter than its header.
    WriteFile(dir / "in", InputNamed("text_60k"));
    ASSERT_EQ(Lh5pack(Quote(dir / "in") + " " + Quote(dir / "packed"), dir), 0);
    Bytes packed = ReadFile(dir / "packed");
    WriteFile(dir / "cut", Bytes(packed.begin(), packed.begin() + long(packed.size() / 2)));
    EXPECT_EQ(Lh5pack("-d " + Quote(dir / "cut") + " " + Quote(dir / "out"), dir, &err), 1);
    EXPECT_NE(err.find("damaged stream"), std::string::npos) << err;
    EXPECT_NE(access((dir / "out").c_str(), F_OK), 0) << "partial output left behind";
    WriteFile(dir / "tiny", Bytes(3, 0));
    EXPECT_EQ(Lh5pack("-d " + Quote(dir / "tiny") + " " + Quote(dir / "out"), dir, &err), 1);
    EXPECT_NE(err.find("not a framed stream"), std::string::npos) << err;
}

}  // namespace
}  // namespace lh5test
