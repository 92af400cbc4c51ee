// prismel-check end to end: every message of a faulty colour set and exit 1, silence and exit 0
// on a clean one, exit 2 when the colour set cannot be used, and the default colour set.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Checker = std::string(PROJECT_BINARY_DIR) + "/bin/prismel-check";

std::string fixture(const std::string& relative) {
  return std::string(TEST_SOURCE_DIR) + "/fixtures/" + relative;
}

struct RunResult {
  int status = -1;
  std::vector<std::string> out;
  std::string err;
};

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(testing::TempDir()) / ("prismel-check-" + std::string(info->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

RunResult runChecker(const std::string& exe, const std::vector<std::string>& args,
                     const fs::path& scratch) {
  std::string errFile = (scratch / "stderr.txt").string();
  std::string command = quote(exe);
  for (const std::string& a : args) command += " " + quote(a);
  command += " 2>" + quote(errFile);
  RunResult result;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = splitLines(out);
  std::ifstream err(errFile);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return result;
}

const std::vector<std::string> LinkFaults = {
    "scheme 'ghost' not found during linking into scheme 'main'",
    "cannot include scheme 'later' into scheme 'main'",
};

std::vector<std::string> faultyMessages() {
  std::vector<std::string> m = {
      "cannot find color define 'nosuchcolor' in colorset.hrc",
      "cannot include file 'gone.hrc'",
      "'Start' block tag not found in 'parts.hrc'",
      "fault compiling regexp 'noslash' in 'colorset.hrc'",
      "block without scheme in 'colorset.hrc'",
      "found scheme without name in 'colorset.hrc'",
      "fault compiling regexp 'nodelim' in type 'Bad exts'",
  };
  auto add = [&m](std::vector<std::string> more) { m.insert(m.end(), more.begin(), more.end()); };
  add(LinkFaults);
  add(LinkFaults);  // the load of "Bad exts" links again
  add({"cannot include file 'absent.hrc'", "error linking type 'Lost' with scheme 'missing'"});
  add(LinkFaults);
  add({"found type block 'Bare' without scheme tag",
       "error linking type 'Lost' with scheme 'missing'"});
  add(LinkFaults);
  return m;
}

}  // namespace

TEST(PrismelCheck, FaultyColorSetPrintsEveryMessageAndExitsOne) {
  ScratchDir scratch;
  RunResult r = runChecker(Checker, {fixture("faulty/colorset.hrc")}, scratch.dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, faultyMessages());
  EXPECT_NE(r.err.find("colorset.hrc: " + std::to_string(faultyMessages().size()) +
                       " messages in the load log"),
            std::string::npos)
      << r.err;
}

TEST(PrismelCheck, VerboseKeepsTheBannersAndLogIsKept) {
  ScratchDir scratch;
  std::string log = (scratch.dir / "kept.log").string();
  RunResult r = runChecker(Checker, {"--verbose", "--log", log, fixture("faulty/colorset.hrc")},
                           scratch.dir);
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<std::string> banners;
  for (const std::string& line : r.out)
    if (line.rfind("--- ", 0) == 0) banners.push_back(line.substr(0, line.find(" ---", 4) + 4));
  EXPECT_EQ(banners, (std::vector<std::string>{
                         "--- start logging ---", "--- end  logging  ---",
                         "--- loading type 'Bad exts' ---", "--- end  logging  ---",
                         "--- loading type 'Lost' ---", "--- end  logging  ---",
                         "--- loading type 'Bare' ---", "--- end  logging  ---"}));
  // Messages, banners and one empty line per run.
  EXPECT_EQ(r.out.size(), faultyMessages().size() + 4 * 3);
  std::ifstream in(log);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind("--- start logging --- ", 0), 0u) << first;
}

TEST(PrismelCheck, CleanColorSetIsSilentAndExitsZero) {
  ScratchDir scratch;
  RunResult r = runChecker(Checker, {fixture("clean/colorset.hrc")}, scratch.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(PrismelCheck, UnusableColorSetExitsTwo) {
  ScratchDir scratch;
  std::ofstream(scratch.dir / "noroot.hrc") << "<scheme name=\"x\"></scheme>\n";
  std::ofstream(scratch.dir / "empty.hrc");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> out;
    std::string errPart;
  };
  const Case cases[] = {
      {{(scratch.dir / "absent.hrc").string()}, {}, "absent.hrc: No such file or directory"},
      {{(scratch.dir / "empty.hrc").string()}, {}, "empty.hrc: the file is empty"},
      {{(scratch.dir / "noroot.hrc").string()},
       {"main 'Prismel' block not found"},
       "no root element \"Prismel\""},
      {{"--log", (scratch.dir / "no/dir/x.log").string(), fixture("clean/colorset.hrc")},
       {},
       "cannot write the log"},
      {{"--log", (scratch.dir / "noroot.hrc").string(), (scratch.dir / "noroot.hrc").string()},
       {},
       "is the colour set itself"},
      {{"--bogus"}, {}, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    RunResult r = runChecker(Checker, c.args, scratch.dir);
    EXPECT_EQ(r.status, 2) << c.errPart;
    EXPECT_EQ(r.out, c.out) << c.errPart;
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::exists(scratch.dir / "noroot.hrc"));
}

TEST(PrismelCheck, DefaultsToTheColorSetBesideThePlugin) {
  ScratchDir scratch;
  fs::create_directories(scratch.dir / "bin");
  fs::create_directories(scratch.dir / "lib");
  fs::path exe = scratch.dir / "bin" / "prismel-check";
  fs::copy_file(Checker, exe);
  fs::copy_file(fixture("faulty/colorset.hrc"), scratch.dir / "lib" / "colorset.hrc");
  fs::copy_file(fixture("faulty/parts.hrc"), scratch.dir / "lib" / "parts.hrc");
  RunResult r = runChecker(exe.string(), {}, scratch.dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, faultyMessages());
}

// --text parses a text with the type its name selects: a rule that spends a line's work budget is
// named in a warning, and the exit status is 1; a text that stays within it leaves the run clean.
TEST(PrismelCheck, TextsThatSpendALinesBudgetAreWarnedAbout) {
  ScratchDir scratch;
  const fs::path slow = scratch.dir / "slow.budget";
  const fs::path fine = scratch.dir / "fine.budget";
  std::ofstream(slow) << "7 x\n/* c\n" << std::string(6000, 'a') << "\n*/\n";
  std::ofstream(fine) << "7 x\n/* aab */\n";
  RunResult r = runChecker(Checker, {"--text", slow.string(), "--text", fine.string(),
                                     fixture("budget/colorset.hrc")}, scratch.dir);
  EXPECT_EQ(r.status, 1) << r.err;
  ASSERT_EQ(r.out.size(), 1u) << r.err;
  EXPECT_EQ(r.out[0], "warning: " + slow.string() +
                          ":3: the line spent its work budget in rule 1 of scheme 'comment' (1 line in all)");
  EXPECT_NE(r.err.find("1 text with a warning"), std::string::npos) << r.err;

  r = runChecker(Checker, {"--verbose", "--text", fine.string(), fixture("budget/colorset.hrc")},
                 scratch.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  bool reported = false;
  for (const std::string& line : r.out)
    reported = reported || line.find("fine.budget: type 'budget', 2 lines, the busiest used") == 0 ||
               line.find(fine.string() + ": type 'budget', 2 lines, the busiest used") == 0;
  EXPECT_TRUE(reported);

  r = runChecker(Checker, {"--text", (scratch.dir / "missing.budget").string(),
                           fixture("budget/colorset.hrc")}, scratch.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read the text"), std::string::npos) << r.err;
}

TEST(PrismelCheck, HelpExplainsUsage) {
  ScratchDir scratch;
  RunResult r = runChecker(Checker, {"--help"}, scratch.dir);
  EXPECT_EQ(r.status, 0);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "usage: prismel-check [--log FILE] [--text FILE]... [--verbose] [COLORSET]");
}

// No line of the shipped examples comes near its work budget.
TEST(PrismelCheck, ShippedExamplesStayWithinTheWorkBudget) {
  const std::string shipped = std::string(PROJECT_BINARY_DIR) + "/lib/colorset.hrc";
  if (!fs::exists(shipped)) GTEST_SKIP() << "no shipped colour set in this build";
  ScratchDir scratch;
  std::vector<std::string> args;
  for (const auto& entry : fs::directory_iterator(fs::path(TEST_SOURCE_DIR) / ".." / ".." / "examples")) {
    args.push_back("--text");
    args.push_back(entry.path().string());
  }
  ASSERT_FALSE(args.empty());
  args.push_back(shipped);
  RunResult r = runChecker(Checker, args, scratch.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::vector<std::string>{});
}

TEST(PrismelCheck, ShippedColorSetLoadsWithoutMessages) {
  const std::string shipped = std::string(PROJECT_BINARY_DIR) + "/lib/colorset.hrc";
  if (!fs::exists(shipped)) GTEST_SKIP() << "no shipped colour set in this build";
  ScratchDir scratch;
  RunResult r = runChecker(Checker, {shipped}, scratch.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::vector<std::string>{});
}
