// mkupdate from end to end: what it builds, applier applied in a copy of the old tree turns it
// into exactly the new tree; what it lists it checks; what no update can carry it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "applier/update_format.h"
#include "lh5/encoder.h"
#include "tests/lh5/lha_archive.h"
#include "tests/lh5/support.h"
#include "tree_fixture.h"

namespace mkupdate_test {
namespace {

// Runs the tool with dir as its working directory, so tests can pass names such as "old" or
// "out.upd" and find the results under the same scratch path. The argument list is taken by value:
// putting the program in front of it leaves the caller's list as it was.
RunResult mkupdate(const fs::path &dir, std::vector<std::string> args) {
    args.insert(args.begin(), binary("mkupdate").string());
    return run(dir, args);
}

// Applies the update to the tree in dir. The input is what a password prompt reads, and it stays
// empty for updates that ask for none.
RunResult applier(const fs::path &dir, const fs::path &update, const std::string &input = "") {
    return run(dir, {binary("applier").string(), update.string()}, input);
}

// The search resumes one character after the start of the last match, so overlapping matches count
// too: "aa" stands twice in "aaa".
size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The applied tree, with the backups of patched files taken out (each checked to hold the old
// content) unless none may remain.
TreeImage appliedImage(const fs::path &work, const TreeImage &oldImage, bool backupsRemain) {
    TreeImage image = imageOf(work);
    // The loop head has no increment: erasing yields the next entry, and the other branch steps on
    // by itself.
    for (auto it = image.files.begin(); it != image.files.end();) {
        const std::string &name = it->first;
        // A name counts as a backup only if the old tree held the file without the extension:
        // a.txt.BAK needs an old a.txt. A .BAK with no such file stays in the image and shows up
        // later as one file too many. The length check keeps out a file called just ".BAK".
        if (backupsRemain && name.size() > 4 && name.ends_with(".BAK") && oldImage.files.count(name.substr(0, name.size() - 4))) {
            EXPECT_EQ(it->second, oldImage.files.at(name.substr(0, name.size() - 4))) << name;
            // The time goes first because name refers into the entry that the next line erases.
            image.times.erase(name);
            it = image.files.erase(it);
        } else {
            ++it;
        }
    }
    return image;
}

// Produced files carry the new tree's times; files whose content did not change are left alone
// (an update has no record for them) and keep the old tree's.
void expectSameTree(const TreeImage &got, const TreeImage &want, const TreeImage &old) {
    EXPECT_EQ(got.directories, want.directories);
    // With equal counts here and each wanted name found in the loop below, no extra file can go
    // unnoticed. A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(got.files.size(), want.files.size());
    for (const auto &[name, bytes] : want.files) {
        ASSERT_TRUE(got.files.count(name)) << name << " is missing";
        EXPECT_TRUE(got.files.at(name) == bytes) << name << " differs";
        // A file with the same bytes in both trees must keep its old time even if the new tree
        // dates it later. An unchanged header in RealHeaderTree with i = 1 has to show 1600000007,
        // not 1700000003.
        bool untouched = old.files.count(name) && old.files.at(name) == bytes;
        EXPECT_EQ(got.times.at(name), (untouched ? old : want).times.at(name)) << name << " has the wrong time";
    }
}

// Builds the update of old -> new with the options, applies it in a copy of old and checks the
// result; applies it a second time and checks that every patched file is up to date.
void roundTrip(const fs::path &old, const fs::path &neu, const Scratch &scratch, const std::vector<std::string> &options) {
    fs::path update = scratch / "update.upd";
    // Tests call this several times in one scratch directory, so the update and the work tree of
    // the call before are cleared first.
    fs::remove(update);
    std::vector<std::string> args{"build", old.string(), neu.string(), update.string()};
    args.insert(args.end(), options.begin(), options.end());
    RunResult built = mkupdate(scratch.path(), args);
    ASSERT_EQ(built.status, 0) << built.output;

    fs::path work = scratch / "work";
    fs::remove_all(work);
    // Only the copy is patched. The old tree stays as it was, to be compared against below and to
    // serve the next set of options.
    copyTree(old, work);
    RunResult applied = applier(work, update);
    ASSERT_EQ(applied.status, 0) << applied.output;
    // Exit status 0 alone is not enough: no single file may have been reported as failed either.
    EXPECT_EQ(count(applied.output, "Unable"), 0u) << applied.output;
    // With this option nothing is filtered out of the applied tree, so a backup left behind makes
    // the file counts differ.
    bool deleteBackup = std::find(options.begin(), options.end(), "--delete-backup") != options.end();
    TreeImage oldImage = imageOf(old), newImage = imageOf(neu);
    expectSameTree(appliedImage(work, oldImage, !deleteBackup), newImage, oldImage);

    // The second run meets a tree that is already new. It must succeed, patch nothing and leave
    // the same tree.
    RunResult again = applier(work, update);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(count(again.output, "\r\nUpdating"), 0u) << again.output;
    // Every patched file is now up to date: once in the apply pass, and once more in the
    // verification pass, which runs unless --no-verify leaves it out.
    bool verify = std::find(options.begin(), options.end(), "--no-verify") == options.end();
    // The first run printed one "Updating" for each patched file, which gives the number to
    // expect: three patched files make six "Up To Date!" with the verification pass and three
    // without it.
    EXPECT_EQ(count(again.output, "Up To Date!"), count(applied.output, "\r\nUpdating") * (verify ? 2 : 1)) << again.output;
    // Where backups remain, this also checks them again: a second run that saved the new content
    // over a backup would fail the comparison with the old file.
    expectSameTree(appliedImage(work, oldImage, !deleteBackup), newImage, oldImage);
}

TEST(MkupdateRoundTrip, RandomTreesWithEveryFlagCombination) {
    // These are five chosen sets, not the full product of the options. Each runs on the trees of
    // all three seeds, which makes 15 round trips.
    const std::vector<std::vector<std::string>> flagSets = {
        {},
        {"--delete-backup"},
        {"--verify", "--search-subdirs"},
        {"--delete-backup", "--add-threshold", "0", "--no-verify"},
        {"--best", "--verify", "--delete-backup", "--backup-ext", ".OLD", "--title", "Round trip"},
    };
    for (uint64_t seed : {1, 2, 3}) {
        Scratch scratch("roundtrip");
        // One generator feeds first the tree and then its mutation, so the seed fixes both.
        // Another draw in between, or a changed order, gives different trees for the same seed.
        std::mt19937_64 rng(seed);
        makeRandomTree(scratch / "old", rng);
        // The new tree starts as a copy, so the two differ by the mutations alone and there is
        // shared content to patch from.
        copyTree(scratch / "old", scratch / "new");
        mutateTree(scratch / "new", rng);
        for (const auto &flags : flagSets) {
            std::string label = "seed " + std::to_string(seed);
            for (const auto &f : flags) label += " " + f;
            SCOPED_TRACE(label);
            // (The .OLD backups of the last set are deleted; the comparison knows .BAK only.)
            roundTrip(scratch / "old", scratch / "new", scratch, flags);
        }
    }
}

// Real source files: a slice of the kernel headers, edited line by line, with files removed and
// others (from another folder of headers) added.
TEST(MkupdateRoundTrip, RealHeaderTree) {
    fs::path source = "/usr/include/linux";
    if (!fs::is_directory(source)) GTEST_SKIP() << "no " << source;
    Scratch scratch("realtree");
    std::vector<fs::path> headers;
    for (auto &e : fs::directory_iterator(source))
        if (e.is_regular_file() && !e.is_symlink()) headers.push_back(e.path());
    // A directory is listed in no particular order. Sorting makes the index, which decides below
    // where a header goes and what happens to it, depend on the names alone.
    std::sort(headers.begin(), headers.end());
    // The minimum matters: a plain resize to 150 would add empty paths where fewer headers are
    // installed.
    headers.resize(std::min<size_t>(headers.size(), 150));
    for (size_t i = 0; i < headers.size(); ++i) {
        std::string bytes = readFile(headers[i]);
        // Each fourth header goes into "sub", the others to the top of the tree. The new tree uses
        // the same rule, so a header keeps its place and is compared with its own old version.
        writeFile(scratch / "old" / (i % 4 ? "" : "sub") / headers[i].filename(), bytes, 1600000000 + i * 7);
        // This has to come before the test for 3, since multiples of 9 pass that one too. Headers
        // 0, 9 and 18 are removed, 3, 6 and 12 are edited, and 1, 2 and 4 keep their bytes and get
        // a new time only.
        if (i % 9 == 0) continue;  // removed in the new tree
        if (i % 3 == 0) {          // edited: every twentieth line changed, one line added
            std::string edited;
            std::istringstream in(bytes);
            std::string line;
            // Lines count from 0, so 7, 27, 47 and so on change. Each line is written back with a
            // newline, so a last line without one gains it.
            for (int n = 0; std::getline(in, line); ++n) edited += (n % 20 == 7 ? line + " /* changed */" : line) + "\n";
            bytes = "/* new release */\n" + edited;
        }
        writeFile(scratch / "new" / (i % 4 ? "" : "sub") / headers[i].filename(), bytes, 1700000000 + i * 3);
    }
    int added = 0;
    for (auto &e : fs::directory_iterator("/usr/include/asm-generic")) {
        // The counter moves for regular files only, because the first condition skips the rest for
        // other entries. At most twenty files are added, however many directories lie between
        // them.
        if (!e.is_regular_file() || added++ >= 20) continue;
        writeFile(scratch / "new/asm-generic" / e.path().filename(), readFile(e.path()), 1700000000);
    }
    // The first trip expects no backups, the second expects them and checks their content, so both
    // ways through appliedImage are taken.
    roundTrip(scratch / "old", scratch / "new", scratch, {"--delete-backup", "--verify"});
    roundTrip(scratch / "old", scratch / "new", scratch, {});
}

// GoogleTest makes a new fixture object for each test, so each one starts with a scratch directory
// of its own and file names can repeat between tests.
class MkupdateFiles : public ::testing::Test {
protected:
    Scratch scratch{"mkupdate"};

    // Makes one record of each kind: keep.txt shares its first 5000 bytes with the old file and is
    // patched, gone.txt is deleted, sub is created and sub/added.txt is added. A file named in the
    // options, such as a password file, must be written before the call.
    fs::path buildSmallUpdate(const std::vector<std::string> &options = {}) {
        writeFile(scratch / "old/keep.txt", std::string(5000, 'k') + "old ending", 1600000000);
        writeFile(scratch / "old/gone.txt", "gone", 1600000000);
        writeFile(scratch / "new/keep.txt", std::string(5000, 'k') + "new ending", 1700000000);
        writeFile(scratch / "new/sub/added.txt", "added", 1700000000);
        fs::path update = scratch / "small.upd";
        std::vector<std::string> args{"build", "old", "new", update.string()};
        args.insert(args.end(), options.begin(), options.end());
        RunResult r = mkupdate(scratch.path(), args);
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns a path.
        EXPECT_EQ(r.status, 0) << r.output;
        return update;
    }

    // An update file holding exactly these decompressed bytes.
    fs::path packed(const std::vector<uint8_t> &stream) {
        std::optional<std::vector<uint8_t>> framed = lh5::EncodeFramed(stream);
        fs::path path = scratch / "crafted.upd";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when its path is returned. The name is the same each time: use one crafted file before
        // packing the next.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(framed->data()), framed->size());
        return path;
    }
};

TEST_F(MkupdateFiles, ListShowsHeaderAndRecordsButNeverThePassword) {
    writeFile(scratch / "secret", "letmein\n");
    // The title holds a character outside ASCII. The listing must give back the same UTF-8 bytes,
    // although titles are limited to what code page 437 can show.
    fs::path update = buildSmallUpdate({"--title", "Release 2 \xE2\x89\xA1", "--password-file", "secret", "--verify"});
    RunResult r = mkupdate(scratch.path(), {"list", update.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("4 records"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"Release 2 \xE2\x89\xA1\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ShowTitle AskPassword VerifyFirst"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("update  keep.txt  backup keep.txt.BAK"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("delete  gone.txt"), std::string::npos) << r.output;
    // Names in the records are separated by a backslash, whatever the tree on disk uses.
    EXPECT_NE(r.output.find("add     sub\\added.txt  5 bytes"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("mkdir   sub"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("letmein"), std::string::npos);
}

TEST_F(MkupdateFiles, PasswordFromFileIsDemandedByApplier) {
    writeFile(scratch / "secret", "letmein\n");
    fs::path update = buildSmallUpdate({"--password-file", "secret"});
    copyTree(scratch / "old", scratch / "wrong");
    RunResult wrong = applier(scratch / "wrong", update, "letmeout\n");
    EXPECT_EQ(wrong.status, 254) << wrong.output;
    // The file that the update deletes is still there, so the password is settled before the
    // records are applied.
    EXPECT_EQ(readFile(scratch / "wrong/gone.txt"), "gone");
    copyTree(scratch / "old", scratch / "right");
    RunResult right = applier(scratch / "right", update, "letmein\n");
    EXPECT_EQ(right.status, 0) << right.output;
    EXPECT_EQ(readFile(scratch / "right/sub/added.txt"), "added");
}

// Takes the compressed data out of the update, wraps it as an ordinary LHA archive and lets
// another program unpack it. An encoder and a decoder that share a mistake would still agree with
// each other; this would show it.
TEST_F(MkupdateFiles, UpdateStreamIsReadByAnIndependentLhaExtractor) {
    if (!lh5test::HaveProgram("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    fs::path update = buildSmallUpdate();
    lh5test::Bytes file = lh5test::ReadFile(update.string());
    // The eight bytes before the compressed data are read and skipped below, so a shorter file
    // must stop the test here.
    ASSERT_GE(file.size(), 8u);
    // The unpacked size stands in the four bytes at offset 4.
    uint32_t unpacked = applier::LoadU32(file.data() + 4);
    lh5test::Bytes stream = lh5test::DecodeFromFile(update.string(), unpacked);
    lh5test::Bytes compressed(file.begin() + 8, file.end());
    lh5test::WriteFile((scratch / "update.lzh").string(), lh5test::WriteArchive("update.bin", "-lh5-", compressed, stream, 1));
    EXPECT_EQ(lh5test::RunShell("lhasa t " + lh5test::Quote((scratch / "update.lzh").string()) + " >/dev/null 2>&1"), 0);
    lh5test::WriteFile((scratch / "stream.bin").string(), stream);
    // The exit status of a pipeline is that of its last command, so 0 means cmp found the
    // extracted bytes equal to those of our own decoder.
    EXPECT_EQ(lh5test::RunShell("lhasa pq " + lh5test::Quote((scratch / "update.lzh").string()) + " | cmp -s - " +
                                lh5test::Quote((scratch / "stream.bin").string())), 0);
}

// Only the record count is set, the rest stays zero. The count is written as given, so a test can
// announce more records than follow.
std::vector<uint8_t> header(uint16_t records) {
    applier::UpdateFileHeader h{};
    h.recordCount = records;
    std::vector<uint8_t> bytes(applier::kHeaderSize);
    applier::StoreHeader(h, bytes.data());
    return bytes;
}

// Appends one record without its data; the caller adds that afterwards. The next offset counts
// from the start of the decompressed stream and is stored unchecked, which lets the tests below
// write wrong ones. The name must fit the record's name fields with its terminating zero.
void appendRecord(std::vector<uint8_t> &stream, uint8_t op, const char *name, uint32_t next, uint32_t newSize = 0) {
    applier::UpdateRecord r{};
    r.opType = op;
    std::strcpy(r.oldName, name);
    std::strcpy(r.newName, name);
    r.newSize = newSize;
    r.nextRecordOffset = next;
    // The position is kept as a number because resize may move the storage; the pointer is taken
    // only afterwards.
    size_t at = stream.size();
    stream.resize(at + applier::kRecordSize);
    applier::StoreRecord(r, stream.data() + at);
}

TEST_F(MkupdateFiles, ListFindsTheFirstFaultOfADamagedFile) {
    // Where the first record starts, right behind the header, and where it ends. A record with no
    // data has the second value as its next offset.
    const uint32_t first = applier::kHeaderSize, second = first + applier::kRecordSize;
    struct Case {
        const char *name;
        std::vector<uint8_t> stream;
        const char *fault;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> s = header(2);
        appendRecord(s, applier::OpDelete, "a", second);
        // This record itself starts at second, so its next offset leads back to the record before
        // it.
        appendRecord(s, applier::OpDelete, "b", first);  // points backwards
        cases.push_back({"offset backwards", s, "record 2: its next-record offset"});
    }
    {
        std::vector<uint8_t> s = header(1);
        appendRecord(s, applier::OpDelete, "a", second + 100);  // past the end
        cases.push_back({"offset past the end", s, "record 1: its next-record offset"});
    }
    {
        std::vector<uint8_t> s = header(2);
        // The record is sound and its offset is exactly the end of the stream; only the header's
        // count of 2 asks for another.
        appendRecord(s, applier::OpDelete, "a", second);
        cases.push_back({"record missing", s, "record 2: the stream ends inside the record"});
    }
    {
        std::vector<uint8_t> s = header(1);
        // The offset leaves room for just the two bytes added below, so the fault lies in the
        // patch and not in the offset.
        appendRecord(s, applier::OpUpdate, "a", second + 2);
        s.insert(s.end(), {0x42, 0x43});  // two copies, no end marker
        cases.push_back({"patch without end", s, "record 1: its patch has no end marker"});
    }
    {
        std::vector<uint8_t> s = header(1);
        // The offset fits the three bytes that follow, while the record's size says four. The two
        // disagree by one, and the offset check alone would not notice.
        appendRecord(s, applier::OpAdd, "a", second + 3, 4);
        s.insert(s.end(), {'x', 'y', 'z'});
        cases.push_back({"add short", s, "record 1: holds 3 bytes of data, its size says 4"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = mkupdate(scratch.path(), {"list", packed(c.stream).string()});
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.fault), std::string::npos) << r.output;
    }
    fs::path good = buildSmallUpdate();
    std::string bytes = readFile(good);
    // Here the cut goes through the compressed file, not the decompressed stream, so the fault is
    // reported for the file as a whole.
    writeFile(scratch / "cut.upd", bytes.substr(0, bytes.size() / 2));
    RunResult cut = mkupdate(scratch.path(), {"list", "cut.upd"});
    EXPECT_EQ(cut.status, 2) << cut.output;
    EXPECT_NE(cut.output.find("damaged"), std::string::npos) << cut.output;
}

// The new tree holds one file that fits and four entries that do not: a link, a pipe, a name
// outside the code page and a path that is too long. The old tree is empty, so all of them would
// be additions.
TEST_F(MkupdateFiles, RefusesWhatNoUpdateCanCarry) {
    fs::create_directories(scratch / "old");
    writeFile(scratch / "new/fine.txt", "fine");
    fs::create_symlink("fine.txt", scratch / "new/link");
    ASSERT_EQ(mkfifo((scratch / "new/pipe").c_str(), 0600), 0);
    writeFile(scratch / "new/\xE6\x97\xA5.txt", "cjk");
    // The loop stops after twenty levels, at 143 characters with "new". Below the new tree the
    // file's path then has 141, over the limit of 127.
    std::string deep = "new";
    while (deep.size() < 140) deep += "/deeper";
    writeFile(scratch / deep / "f", "deep");
    RunResult refused = mkupdate(scratch.path(), {"build", "old", "new", "out.upd"});
    EXPECT_EQ(refused.status, 2);
    // One run has to name all four faults, not just the first it meets.
    for (const char *what : {"link: symbolic link", "pipe: special file", ".txt: name cannot be written in code page 437",
                             "path longer than 127 characters", "nothing written"})
        EXPECT_NE(refused.output.find(what), std::string::npos) << what << "\n" << refused.output;
    EXPECT_FALSE(fs::exists(scratch / "out.upd"));

    RunResult skipped = mkupdate(scratch.path(), {"build", "old", "new", "out.upd", "--skip-unfit"});
    EXPECT_EQ(skipped.status, 0) << skipped.output;
    // One line for each unfit entry. The nineteenth directory already has a path of 132
    // characters, yet what lies beneath it must not add lines of its own.
    EXPECT_EQ(count(skipped.output, "skipped "), 4u) << skipped.output;
    RunResult listed = mkupdate(scratch.path(), {"list", "out.upd"});
    EXPECT_NE(listed.output.find("add     fine.txt"), std::string::npos) << listed.output;
}

// Both trees exist and are empty, so the option is the only reason for a refusal. The lengths are
// one past their limits: 67 characters for a title of at most 66, and 25 for a password of at most
// 24.
TEST_F(MkupdateFiles, RefusesBadOptions) {
    fs::create_directories(scratch / "old");
    fs::create_directories(scratch / "new");
    writeFile(scratch / "long-secret", std::string(25, 'p'));
    struct Case {
        std::vector<std::string> extra;
        int status;
        const char *message;
    } cases[] = {
        {{"--title", std::string(67, 't')}, 2, "longer than 66 characters"},
        {{"--title", "\xE6\x97\xA5"}, 2, "code page 437 cannot show"},
        {{"--password-file", "long-secret"}, 2, "longer than 24 characters"},
        {{"--password-file", "missing"}, 2, "missing: cannot be read"},
        {{"--add-threshold", "ten"}, 2, "--add-threshold takes a whole number"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"-qz"}, 2, "unknown option '-z' in '-qz'"},
        {{"--best=yes"}, 2, "option '--best' takes no value (in '--best=yes')"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"build", "old", "new", "out.upd"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = mkupdate(scratch.path(), args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // No case may write the output, so a file found here comes from the case just run.
        EXPECT_FALSE(fs::exists(scratch / "out.upd"));
    }
    EXPECT_EQ(mkupdate(scratch.path(), {"build", "old", "missing-dir", "out.upd"}).status, 2);
}

// a.txt grows from 4000 bytes by four and is patched, which calls for a backup named a.txt.BAK.
// Both trees already hold a file of that name, and the backup would overwrite it.
TEST_F(MkupdateFiles, RefusesABackupNameTakenByATreeFile) {
    writeFile(scratch / "old/a.txt", std::string(4000, 'a'));
    writeFile(scratch / "old/a.txt.BAK", "a file of the tree");
    writeFile(scratch / "new/a.txt", std::string(4000, 'a') + "more");
    writeFile(scratch / "new/a.txt.BAK", "a file of the tree");
    RunResult r = mkupdate(scratch.path(), {"build", "old", "new", "out.upd"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("its backup name a.txt.BAK is taken"), std::string::npos) << r.output;
    // Another extension gives a.txt.orig, which no tree file has, and the same trees build.
    EXPECT_EQ(mkupdate(scratch.path(), {"build", "old", "new", "out.upd", "--backup-ext", ".orig"}).status, 0);
}

// With --delete-backup no backup name is written: a file of the tree that has it is no conflict,
// and applying leaves it alone.
TEST_F(MkupdateFiles, DeleteBackupNamesNoBackup) {
    writeFile(scratch / "old/a.txt", std::string(4000, 'a'));
    writeFile(scratch / "old/a.txt.BAK", "a file of the tree");
    writeFile(scratch / "new/a.txt", std::string(4000, 'a') + "more");
    writeFile(scratch / "new/a.txt.BAK", "a file of the tree");
    // Without backups the comparison leaves a.txt.BAK in the image as a file of the tree.
    // Otherwise it would be taken for the backup of a.txt and compared with that file's old
    // content.
    roundTrip(scratch / "old", scratch / "new", scratch, {"--delete-backup"});
    // The round trip leaves its update in the scratch directory under this name.
    RunResult r = mkupdate(scratch.path(), {"list", "update.upd"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("update  a.txt  no backup"), std::string::npos) << r.output;
}

// A changed file that is sent whole is one add in its place, never a delete and an add: APPLIER
// keeps the old content until the new is whole.
TEST_F(MkupdateFiles, ChangedFileSentWholeIsOneAdd) {
    writeFile(scratch / "old/a.txt", "old content");
    writeFile(scratch / "new/a.txt", "entirely different");
    // A threshold of 0 makes the changed file travel whole instead of as a patch.
    ASSERT_EQ(mkupdate(scratch.path(), {"build", "old", "new", "out.upd", "--add-threshold", "0"}).status, 0);
    RunResult r = mkupdate(scratch.path(), {"list", "out.upd"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("1 records"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("add     a.txt"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("delete"), std::string::npos) << r.output;
    copyTree(scratch / "old", scratch / "work");
    EXPECT_EQ(applier(scratch / "work", scratch / "out.upd").status, 0);
    EXPECT_EQ(readFile(scratch / "work/a.txt"), "entirely different");
}

// The result is renamed into place only over a regular file that is none of the inputs.
TEST_F(MkupdateFiles, BuildReplacesNoInputAndNothingButARegularFile) {
    writeFile(scratch / "old/a.txt", "old");
    writeFile(scratch / "new/a.txt", "new");
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    // A hard link is a second name for the same file. Comparing paths would not find it, so the
    // refusal has to rest on the identity of the file.
    ASSERT_EQ(link((scratch / "new/a.txt").c_str(), (scratch / "alias").c_str()), 0);
    struct Case {
        const char *output, *fault;
    } cases[] = {
        {"fifo", "fifo: exists and is not a regular file"},
        {"old", "old: exists and is not a regular file"},
        {"new/a.txt", "new/a.txt: is the input file"},
        {"alias", "alias: is the input file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        RunResult r = mkupdate(scratch.path(), {"build", "old", "new", c.output});
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.fault), std::string::npos) << r.output;
    }
    struct stat info;
    // Looks at the entry itself without opening it, as opening a pipe to read would wait for a
    // writer. It must still be a pipe, not a regular file renamed over it.
    ASSERT_EQ(lstat((scratch / "fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(readFile(scratch / "new/a.txt"), "new");
    // Both names are read because renaming over one of them would leave the other with the old
    // content.
    EXPECT_EQ(readFile(scratch / "alias"), "new");
    // No scratch file stays beside the refused outputs.
    for (auto &entry : fs::directory_iterator(scratch.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// Errors of `mkupdate list` name the file as the user gave it, and say damaged only when it is.
TEST_F(MkupdateFiles, ListNamesTheGivenFile) {
    fs::create_directories(scratch / "dir");
    struct Case {
        const char *file, *message;
    } cases[] = {
        {"missing.upd", "mkupdate: missing.upd: No such file or directory"},
        {"dir", "mkupdate: dir: Is a directory"},
    };
    // The texts are the system's own messages for a missing file and for a directory. Neither says
    // anything about the content of an update, so "damaged" must not appear.
    for (const Case &c : cases) {
        RunResult r = mkupdate(scratch.path(), {"list", c.file});
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("damaged"), std::string::npos) << r.output;
    }
}

}  // namespace
}  // namespace mkupdate_test
