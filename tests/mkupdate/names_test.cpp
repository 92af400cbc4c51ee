// Trees as they come: hidden files and folders, names outside ASCII (and outside code page 437),
// names that differ only by case, symbolic links, renamed files. Every update mkupdate builds
// applies to exactly the new tree, or mkupdate refuses the trees with a message; what it sends
// differently from a plain patch it says. And `mkupdate check` tells the status applier ends with.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "tree_fixture.h"

namespace mkupdate_test {
namespace {

using Snapshot = std::map<std::string, std::string>;

RunResult mkupdate(const fs::path &dir, std::vector<std::string> args) {
    args.insert(args.begin(), binary("mkupdate").string());
    return run(dir, args);
}

RunResult applier(const fs::path &dir, const fs::path &update) {
    return run(dir, {binary("applier").string(), update.string()});
}

// Every entry below root: files with their bytes, directories with "/", links with "->" target.
Snapshot snapshotOf(const fs::path &root) {
    Snapshot s;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = it->path().lexically_relative(root).generic_string();
        if (it->is_symlink())
            s[rel] = "->" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            s[rel + "/"] = "";
        else
            s[rel] = readFile(it->path());
    }
    return s;
}

// The entries of a snapshot that are not at or below one of the paths.
Snapshot without(Snapshot s, const std::set<std::string> &paths) {
    std::erase_if(s, [&](const auto &entry) {
        std::string name = entry.first.back() == '/' ? entry.first.substr(0, entry.first.size() - 1) : entry.first;
        for (const std::string &p : paths)
            if (name == p || name.starts_with(p + "/")) return true;
        return false;
    });
    return s;
}

// The entries in which two snapshots differ, for a readable failure.
std::string differences(const Snapshot &got, const Snapshot &want) {
    std::string out;
    for (const auto &[name, content] : got)
        if (!want.count(name) || want.at(name) != content) out += (want.count(name) ? "differs: " : "extra: ") + name + "\n";
    for (const auto &[name, content] : want)
        if (!got.count(name)) out += "missing: " + name + "\n";
    return out;
}

// The paths, relative to their tree, that mkupdate says it left out.
std::set<std::string> skippedIn(const std::string &output, const fs::path &oldRoot, const fs::path &newRoot) {
    std::set<std::string> paths;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const std::string head = "mkupdate: skipped ";
        if (!line.starts_with(head)) continue;
        std::string rest = line.substr(head.size());
        for (const fs::path *root : {&oldRoot, &newRoot}) {
            std::string prefix = root->string() + "/";
            if (rest.starts_with(prefix)) paths.insert(rest.substr(prefix.size(), rest.find(": ") - prefix.size()));
        }
    }
    return paths;
}

std::string text(std::mt19937_64 &rng, int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += "line " + std::to_string(rng() % 1000) + " of the file\n";
    return s;
}

// The names of the generated trees. Names of the last group have no code-page-437 form.
const char *const kNames[] = {".gitignore", ".clang-tidy", ".config/settings.ini", "caf\xC3\xA9.txt",
                              "na\xC3\xAFve/r\xC3\xA9sum\xC3\xA9.md", "\xC3\x9C" "ber/.hidden", "src/main.c",
                              "src/Util.h", "docs/readme.txt", "docs/.buildinfo", "build/out.log"};
const char *const kUnfitNames[] = {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "src/\xF0\x9F\x99\x82.c"};

struct Generated {
    bool unfit;  // the new tree holds links, colliding names or names without a code-page-437 form
};

// An old tree of every kind of name, and a new one: files edited (hidden ones too), renamed within
// their folder with an edit, deleted, added; with `unfit`, also links, names that differ only by
// case from others, and names that code page 437 cannot hold.
Generated makeTrees(const fs::path &oldRoot, const fs::path &newRoot, uint64_t seed) {
    std::mt19937_64 rng(seed);
    bool unfit = seed % 2 == 0;
    for (const char *name : kNames) writeFile(oldRoot / name, text(rng, 20 + static_cast<int>(rng() % 40)), 1600000000);
    writeFile(oldRoot / "docs/chapter1.txt", text(rng, 200), 1600000000);
    writeFile(oldRoot / "src/old name.c", text(rng, 150), 1600000000);
    fs::create_directories(oldRoot / ".empty-dot-dir");
    // Both spellings there already: every record finds each by its exact name.
    writeFile(oldRoot / "include/ipt_TTL.h", text(rng, 30), 1600000000);
    writeFile(oldRoot / "include/ipt_ttl.h", text(rng, 30), 1600000000);
    copyTree(oldRoot, newRoot);
    for (const char *name : kNames) {
        fs::path f = newRoot / name;
        std::string bytes = readFile(f);
        switch (rng() % 4) {
        case 0: writeFile(f, bytes + "one more line\n", 1700000000); break;
        case 1: writeFile(f, "a new first line\n" + bytes.substr(bytes.size() / 3), 1700000000); break;
        case 2: if (rng() % 2) fs::remove(f); break;
        default: break;
        }
    }
    // Renamed within the folder, with an edit: one patch record each.
    std::string chapter = readFile(newRoot / "docs/chapter1.txt");
    fs::remove(newRoot / "docs/chapter1.txt");
    writeFile(newRoot / "docs/chapter-one.txt", chapter + "an added paragraph\n", 1700000000);
    std::string source = readFile(newRoot / "src/old name.c");
    fs::remove(newRoot / "src/old name.c");
    writeFile(newRoot / "src/new name.c", "/* renamed */\n" + source, 1700000000);
    writeFile(newRoot / ".newdot/inner.txt", text(rng, 5), 1700000000);
    writeFile(newRoot / "include/ipt_TTL.h", readFile(newRoot / "include/ipt_TTL.h") + "changed\n", 1700000000);
    writeFile(newRoot / "d\xC3\xA9j\xC3\xA0 vu/\xC2\xA3.txt", text(rng, 5), 1700000000);
    if (unfit) {
        writeFile(newRoot / "SRC/MAIN.C", "another main\n", 1700000000);  // a new folder and file, by case
        writeFile(newRoot / "src/UTIL.H", "a new file by case\n", 1700000000);
        writeFile(newRoot / "CAF\xC3\x89.TXT", "upper case\n", 1700000000);  // É is not ASCII: no collision
        writeFile(newRoot / "Docs/Readme.txt", "by case\n", 1700000000);
        fs::create_symlink("src/main.c", newRoot / "main-link.c");
        fs::create_symlink("/etc", newRoot / "docs/etc");
        writeFile(newRoot / kUnfitNames[seed % 4 / 2], "no code page 437 form\n", 1700000000);
    }
    return {unfit};
}

TEST(MkupdateNames, EveryUpdateAppliesToTheNewTreeOrIsRefused) {
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"--skip-unfit"}, {"--skip-unfit", "--delete-backup"}, {"--skip-unfit", "--search-subdirs", "--no-verify"}};
    int applied = 0, refused = 0;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Scratch scratch("names");
        fs::path oldRoot = scratch / "old", newRoot = scratch / "new";
        Generated g = makeTrees(oldRoot, newRoot, seed);
        for (const auto &options : optionSets) {
            std::string label = "seed " + std::to_string(seed);
            for (const auto &o : options) label += " " + o;
            SCOPED_TRACE(label);
            fs::path update = scratch / "u.upd";
            fs::remove(update);
            std::vector<std::string> args{"build", oldRoot.string(), newRoot.string(), update.string()};
            args.insert(args.end(), options.begin(), options.end());
            RunResult built = mkupdate(scratch.path(), args);
            bool skipping = !options.empty();
            if (g.unfit && !skipping) {
                // Refused, naming what no update can carry, and nothing written.
                ++refused;
                EXPECT_EQ(built.status, 2) << built.output;
                EXPECT_FALSE(fs::exists(update));
                EXPECT_NE(built.output.find("new/SRC: its name differs only by case from " + (newRoot / "src").string()),
                          std::string::npos)
                    << built.output;
                EXPECT_NE(built.output.find("new/main-link.c: symbolic link"), std::string::npos) << built.output;
                EXPECT_NE(built.output.find("name cannot be written in code page 437"), std::string::npos) << built.output;
                EXPECT_NE(built.output.find("new/src/UTIL.H: its name differs only by case"), std::string::npos)
                    << built.output;
                // Names that differ beyond ASCII case are two names, and a pair the old tree holds is safe.
                EXPECT_EQ(built.output.find("CAF"), std::string::npos) << built.output;
                EXPECT_EQ(built.output.find("ipt_"), std::string::npos) << built.output;
                continue;
            }
            ASSERT_EQ(built.status, 0) << built.output;
            ++applied;
            EXPECT_NE(built.output.find("2 renamed files sent as patches"), std::string::npos) << built.output;
            std::set<std::string> skipped = skippedIn(built.output, oldRoot, newRoot);
            // Links stay out on both sides: the copy of the old tree keeps its own.
            for (const char *link : {"main-link.c", "docs/etc"}) skipped.insert(link);

            fs::path work = scratch / "work";
            fs::remove_all(work);
            copyTree(oldRoot, work);
            RunResult run1 = applier(work, update);
            ASSERT_EQ(run1.status, 0) << run1.output;
            Snapshot got = snapshotOf(work);
            // Backups of patched files hold the old content of their file.
            bool backups = std::find(options.begin(), options.end(), "--delete-backup") == options.end();
            Snapshot oldSnap = snapshotOf(oldRoot);
            std::erase_if(got, [&](const auto &entry) {
                if (!entry.first.ends_with(".BAK")) return false;
                std::string of = entry.first.substr(0, entry.first.size() - 4);
                EXPECT_TRUE(backups) << entry.first;
                EXPECT_EQ(entry.second, oldSnap[of]) << entry.first;
                return true;
            });
            EXPECT_EQ(differences(without(got, skipped), without(snapshotOf(newRoot), skipped)), "") << built.output;
            RunResult run2 = applier(work, update);
            EXPECT_EQ(run2.status, 0) << run2.output;
        }
    }
    EXPECT_GT(applied, 0);
    EXPECT_GT(refused, 0);
}

// What mkupdate sends differently from a patch of a file under its own name, it says.
TEST(MkupdateNames, TheReportSaysWhatWasSentDifferently) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> before, after;  // file -> content
        std::vector<std::string> options;
        int status;
        std::vector<std::string> said;     // in mkupdate's output
        std::vector<std::string> listed;   // in `mkupdate list`
    } cases[] = {
        {"a changed hidden file goes whole",
         {{".gitignore", std::string(3000, 'x')}},
         {{".gitignore", std::string(3000, 'x') + "build/\n"}},
         {}, 0, {"1 added (1 changed hidden files sent whole: applier's search does not find them)"},
         {"add     .gitignore"}},
        {"a renamed file is one patch record",
         {{"docs/intro.txt", std::string(3000, 'y')}},
         {{"docs/introduction.txt", std::string(3000, 'y') + "more\n"}},
         {}, 0, {"1 patched", "(1 renamed files sent as patches)", "0 deleted"},
         {"update  docs\\intro.txt -> docs\\introduction.txt  backup docs\\intro.txt.BAK"}},
        {"a rename by case only is a delete and an add",
         {{"readme.txt", std::string(3000, 'z')}},
         {{"README.TXT", std::string(3000, 'z') + "!"}},
         {}, 0, {"1 added", "1 deleted"}, {"delete  readme.txt", "add     README.TXT"}},
        {"names that differ by case are refused, naming both",
         {{"x.txt", "x"}},
         {{"A.TXT", "upper"}, {"a.txt", "lower"}},
         {}, 2, {"new/a.txt: its name differs only by case from ", "new/A.TXT", "nothing written"}, {}},
        {"with --skip-unfit one is left out, and said which",
         {{"x.txt", "x"}},
         {{"Doc/a.txt", "upper"}, {"doc/b.txt", "lower"}},
         {"--skip-unfit"}, 0, {"mkupdate: skipped ", "new/doc: its name differs only by case from ", "new/Doc"},
         {"mkdir   Doc", "add     Doc\\a.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch("report");
        for (const auto &[name, content] : c.before) writeFile(scratch / "old" / name, content, 1600000000);
        for (const auto &[name, content] : c.after) writeFile(scratch / "new" / name, content, 1700000000);
        std::vector<std::string> args{"build", "old", "new", "u.upd"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult built = mkupdate(scratch.path(), args);
        EXPECT_EQ(built.status, c.status) << built.output;
        for (const std::string &s : c.said) EXPECT_NE(built.output.find(s), std::string::npos) << s << "\n" << built.output;
        if (c.status != 0) continue;
        RunResult listed = mkupdate(scratch.path(), {"list", "u.upd"});
        for (const std::string &s : c.listed) EXPECT_NE(listed.output.find(s), std::string::npos) << s << "\n" << listed.output;
        EXPECT_EQ(listed.output.find("doc\\b.txt"), std::string::npos) << listed.output;
        copyTree(scratch / "old", scratch / "work");
        RunResult applied = applier(scratch / "work", scratch / "u.upd");
        EXPECT_EQ(applied.status, 0) << applied.output;
    }
}

// `mkupdate check` tells, changing nothing, the status applier ends with in a tree: the same one
// applier then really ends with.
TEST(MkupdateCheck, PredictsTheStatusApplierEndsWith) {
    Scratch scratch("check");
    writeFile(scratch / "old/a.txt", std::string(2000, 'a'), 1600000000);
    writeFile(scratch / "old/sub/b.txt", std::string(2000, 'b'), 1600000000);
    writeFile(scratch / "old/gone.txt", "gone", 1600000000);
    writeFile(scratch / "old/olddir/x.txt", "x", 1600000000);
    writeFile(scratch / "new/a.txt", std::string(2000, 'a') + "more", 1700000000);
    writeFile(scratch / "new/sub/b.txt", std::string(2000, 'b') + "more", 1700000000);
    writeFile(scratch / "new/newdir/n.txt", "n", 1700000000);
    writeFile(scratch / "old/r/old name.txt", std::string(3000, 'r'), 1600000000);
    writeFile(scratch / "new/r/new name.txt", std::string(3000, 'r') + "more", 1700000000);
    for (const char *verify : {"", "--no-verify"}) {
        std::vector<std::string> args{"build", "old", "new", "u.upd"};
        if (*verify) args.push_back(verify);
        fs::remove(scratch / "u.upd");
        ASSERT_EQ(mkupdate(scratch.path(), args).status, 0);
        struct Case {
            const char *what;
            std::function<void(const fs::path &)> prepare;
            int status;  // with verification; without, 253 becomes 252
            std::vector<std::string> said;
        } cases[] = {
            {"a copy of the old tree", [&](const fs::path &w) { copyTree(scratch / "old", w); }, 0,
             {"ok    update a.txt: old version found at a.txt", "ok    delete gone.txt: gone.txt", "ok    mkdir newdir: new"}},
            {"the update applied already", [&](const fs::path &w) { copyTree(scratch / "new", w); }, 0,
             {"ok    update r\\old name.txt: already the new version at r/new name.txt",
              "ok    delete gone.txt: not there (nothing to do)", "ok    add newdir\\n.txt: over the existing newdir/n.txt"}},
            {"updated already", [&](const fs::path &w) {
                 copyTree(scratch / "old", w);
                 writeFile(w / "a.txt", std::string(2000, 'a') + "more");
             }, 0, {"already the new version at a.txt"}},
            {"the wrong tree", [&](const fs::path &w) { fs::create_directories(w); }, 253,
             {"FAILS update a.txt: no file of the old or the new version is found",
              "ok    delete gone.txt: not there (nothing to do)"}},
            {"a file edited by hand", [&](const fs::path &w) {
                 copyTree(scratch / "old", w);
                 writeFile(w / "sub/b.txt", "edited");
             }, 253, {"FAILS update sub\\b.txt"}},
            {"a file left in a directory to remove", [&](const fs::path &w) {
                 copyTree(scratch / "old", w);
                 writeFile(w / "olddir/mine.txt", "mine");
             }, 252, {"FAILS rmdir olddir: not empty: mine.txt", "ok    delete olddir\\x.txt"}},
            {"a file where a directory is to be made", [&](const fs::path &w) {
                 copyTree(scratch / "old", w);
                 writeFile(w / "newdir", "a file");
             }, 252, {"FAILS mkdir newdir: a file holds the name", "FAILS add newdir\\n.txt: its directory is not there"}},
            {"an add over a file that is there", [&](const fs::path &w) {
                 copyTree(scratch / "old", w);
                 writeFile(w / "NEWDIR/N.TXT", "already");
             }, 0, {"ok    mkdir newdir: already there", "ok    add newdir\\n.txt: over the existing NEWDIR/N.TXT"}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (*verify ? " without verification" : ""));
            fs::path work = scratch / "work";
            fs::remove_all(work);
            c.prepare(work);
            Snapshot before = snapshotOf(work);
            RunResult checked = mkupdate(scratch.path(), {"check", "u.upd", "--tree", "work"});
            int want = c.status == 253 && *verify ? 252 : c.status;
            EXPECT_EQ(checked.status, want == 0 ? 0 : 1) << checked.output;
            EXPECT_NE(checked.output.find("applier would end with " + std::to_string(want)), std::string::npos)
                << checked.output;
            for (const std::string &s : c.said) EXPECT_NE(checked.output.find(s), std::string::npos) << s << "\n" << checked.output;
            EXPECT_EQ(snapshotOf(work), before);
            RunResult real = applier(work, scratch / "u.upd");
            EXPECT_EQ(real.status, want) << real.output;
            if (want == 253) {
                EXPECT_EQ(snapshotOf(work), before);  // with verification, nothing changed
                EXPECT_NE(real.output.find("Invalid or Missing Files"), std::string::npos) << real.output;
            }
        }
    }
    RunResult usage = mkupdate(scratch.path(), {"check"});
    EXPECT_EQ(usage.status, 2) << usage.output;
    RunResult missing = mkupdate(scratch.path(), {"check", "nothing.upd"});
    EXPECT_EQ(missing.status, 2) << missing.output;
}

}  // namespace
}  // namespace mkupdate_test
