// The user's own descriptions in $XDG_CONFIG_HOME/kestrel/hrc join the shipped colour set: their
// types come first (a user's type for a name wins), the combined set is built once into the
// cache and reused until one of its files changes, and prismel-check --user checks it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {
namespace {

namespace fs = std::filesystem;

class UserFolders {
public:
    UserFolders() { fs::create_directories(config_ / "kestrel" / "hrc"); }
    void describe(const std::string& name, const std::string& text) const {
        writeFile(config_ / "kestrel" / "hrc" / name, text);
    }
    ProcessResult run(const std::string& program, std::vector<std::string> args) const {
        std::vector<std::string> argv{"/usr/bin/env", "XDG_CONFIG_HOME=" + config_.path().string(),
                                      "XDG_CACHE_HOME=" + cache_.path().string(), program};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProcess(argv);
    }
    ProcessResult cat(std::vector<std::string> args) const {
        args.insert(args.begin(), {"cat", "--plugin", PRISMEL_PLUGIN, "--format=attrs"});
        return run(PROJECT_BINARY_DIR "/bin/kestrel", args);
    }
    std::vector<fs::path> combinedSets() const {
        std::vector<fs::path> sets;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(cache_ / "kestrel" / "colorsets", ignored))
            sets.push_back(entry.path());
        return sets;
    }
    fs::path file(const std::string& name, const std::string& text) const {
        writeFile(config_ / name, text);
        return config_ / name;
    }

private:
    ScratchDir config_;
    ScratchDir cache_;
};

std::string notesDescription(const std::string& color) {
    return "<scheme name=\"notes\">\n"
           "  <regexp start=\"/(TODO)/\" color0=\"" + color + "\"/>\n"
           "</scheme>\n"
           "<type name=\"notes\" descr=\"My notes\" exts=\"/\\.((notes)|(c))$/\">\n"
           "  <scheme value=\"notes\"/>\n"
           "</type>\n";
}

TEST(UserDescriptions, JoinTheShippedSetAndWinForTheirNames) {
    UserFolders user;
    const std::string notes = user.file("a.notes", "a TODO\n").string();
    const std::string c = user.file("x.c", "TODO /* x */\n").string();
    // Without descriptions of the user's: the shipped set as it is, nothing built.
    auto shipped = user.cat({c});
    ASSERT_EQ(shipped.exitCode, 0) << shipped.err;
    EXPECT_TRUE(user.combinedSets().empty());

    user.describe("notes.hrc", notesDescription("def:Keyword"));
    auto first = user.cat({notes});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "07070e0e0e0e\n");  // the shipped colour names work in the user's file
    // The user's type for *.c comes before the shipped C: the comment is not painted.
    auto mine = user.cat({c});
    EXPECT_EQ(mine.out, "0e0e0e0e0707070707070707\n");
    EXPECT_NE(mine.out, shipped.out);
    auto list = user.run(PROJECT_BINARY_DIR "/bin/kestrel", {"cat", "--plugin", PRISMEL_PLUGIN, "-L"});
    EXPECT_EQ(list.out.rfind("notes ", 0), 0u) << list.out;
    // kestrel type answers as cat shows.
    auto type = user.run(PROJECT_BINARY_DIR "/bin/kestrel", {"type", "--plugin", PRISMEL_PLUGIN, c});
    EXPECT_EQ(type.out, c + ": notes (My notes)\n") << type.err;

    // Built once, then reused: the same folder, untouched.
    std::vector<fs::path> sets = user.combinedSets();
    ASSERT_EQ(sets.size(), 1u);
    struct stat before {};
    ASSERT_EQ(::stat((sets[0] / "colorset.hrc").c_str(), &before), 0);
    auto again = user.cat({notes});
    EXPECT_EQ(again.out, first.out);
    ASSERT_EQ(user.combinedSets(), sets);
    struct stat after {};
    ASSERT_EQ(::stat((sets[0] / "colorset.hrc").c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A changed file makes a new combined set, with the new colours.
    user.describe("notes.hrc", notesDescription("def:Number"));
    auto changed = user.cat({notes});
    EXPECT_EQ(changed.out, "07070d0d0d0d\n");
    EXPECT_EQ(user.combinedSets().size(), 2u);

    // prismel-check --user checks the combined set: a fault in the user's file is found.
    auto good = user.run(PROJECT_BINARY_DIR "/bin/prismel-check", {"--user"});
    EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
    user.describe("broken.hrc", "<scheme name=\"b\"><regexp start=\"/x/\" color0=\"def:NoSuchColour\"/></scheme>\n");
    auto bad = user.run(PROJECT_BINARY_DIR "/bin/prismel-check", {"--user"});
    EXPECT_EQ(bad.exitCode, 1) << bad.out << bad.err;
    EXPECT_NE((bad.out + bad.err).find("def:NoSuchColour"), std::string::npos) << bad.out << bad.err;
}

}  // namespace
}  // namespace kestrel_test
