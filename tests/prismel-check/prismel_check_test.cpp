// prismel-check end to end: every message of a faulty colour set and exit 1, silence and exit 0
// on a clean one, exit 2 when the colour set cannot be used, and the default colour set.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tests run the built program as a separate process, so it must exist in the build tree before
// they start.
const std::string Checker = std::string(PROJECT_BINARY_DIR) + "/bin/prismel-check";

std::string fixture(const std::string& relative) {
  return std::string(TEST_SOURCE_DIR) + "/fixtures/" + relative;
}

struct RunResult {
  // Stays -1 when the pipe cannot be opened or the process does not exit normally, a value that no
  // test expects.
  int status = -1;
  std::vector<std::string> out;
  std::string err;
};

// Makes one shell word of any argument. Inside single quotes only the quote itself needs care: it
// closes the string, adds an escaped quote and opens it again, so a'b becomes 'a'\''b'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A newline at the end of the text adds no empty last line, but empty lines in between are kept;
// the line count of the verbose test depends on that.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A folder named after the running test, so tests with different names do not share files. It must
// be created inside a test body, since current_test_info() is null elsewhere. What an earlier run
// left under that name is removed first.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(testing::TempDir()) / ("prismel-check-" + std::string(info->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ScratchDir() {
    // The overload with an error code does not report a failed removal by throwing, which would
    // end the program if it left a destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

// Runs the program through the shell with every argument quoted, reading stdout from the pipe and
// sending stderr to a file in scratch. The streams stay apart that way, so tests can compare
// stdout exactly and search stderr for a part. A second run in the same folder overwrites
// stderr.txt.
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
  // pclose waits for the process and returns a wait status, not an exit code, so it has to be
  // unpacked: on Linux, exit code 1 arrives as 256.
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = splitLines(out);
  // Read only after pclose, when the process has ended and its stderr is complete.
  std::ifstream err(errFile);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return result;
}

// Every message of the faulty set once, with the file and line of the element it is about.
std::vector<std::string> faultyMessages(const std::string& main) {
  return {
      main + ":3: cannot find color define 'nosuchcolor' in colorset.hrc",
      main + ":4: cannot include file 'gone.hrc'",
      "parts.hrc:2: 'Start' block tag not found in 'parts.hrc'",
      main + ":7: fault compiling regexp 'noslash' in 'colorset.hrc': a pattern must begin "
             "with '/' at column 1",
      main + ":8: block without scheme in 'colorset.hrc'",
      main + ":13: found scheme without name in 'colorset.hrc'",
      main + ":14: fault compiling regexp 'nodelim' in type 'Bad exts': a pattern must begin "
             "with '/' at column 1",
      main + ":9: scheme 'ghost' not found during linking into scheme 'main'",
      main + ":10: cannot include scheme 'later' into scheme 'main': it is defined at " + main +
          ":12, not before the including scheme: a scheme can include only the schemes read "
          "before it",
      main + ":15: cannot include file 'absent.hrc'",
      main + ":15: error linking type 'Lost' with scheme 'missing'",
      main + ":16: found type block 'Bare' without scheme tag",
      main + ":13: warning: unknown attribute 'x' of <scheme>; the loader ignores it",
  };
}

}  // namespace

TEST(PrismelCheck, FaultyColorSetPrintsEveryMessageAndExitsOne) {
  ScratchDir scratch;
  const std::string main = fixture("faulty/colorset.hrc");
  RunResult r = runChecker(Checker, {main}, scratch.dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, faultyMessages(main));
  // The 12 messages and 1 warning are the 13 entries of faultyMessages.
  EXPECT_NE(r.err.find("colorset.hrc: 12 messages in the load log, 1 warning"), std::string::npos)
      << r.err;
}

TEST(PrismelCheck, VerboseKeepsTheBannersAndLogIsKept) {
  ScratchDir scratch;
  std::string log = (scratch.dir / "kept.log").string();
  RunResult r = runChecker(Checker, {"--verbose", "--log", log, fixture("faulty/colorset.hrc")},
                           scratch.dir);
  EXPECT_EQ(r.status, 1) << r.err;
  // Each banner is cut behind its closing dashes, so text that follows them on the line does not
  // enter the comparison. The search for those dashes starts at index 4, past the opening ones.
  std::vector<std::string> banners;
  for (const std::string& line : r.out)
    if (line.rfind("--- ", 0) == 0) banners.push_back(line.substr(0, line.find(" ---", 4) + 4));
  // Four runs, each with an opening and an end banner: one for the main load and one for each of
  // three types.
  EXPECT_EQ(banners, (std::vector<std::string>{
                         "--- start logging ---", "--- end  logging  ---",
                         "--- loading type 'Bad exts' ---", "--- end  logging  ---",
                         "--- loading type 'Lost' ---", "--- end  logging  ---",
                         "--- loading type 'Bare' ---", "--- end  logging  ---"}));
  // The whole log (messages as often as each run wrote them, banners, an empty line per run),
  // then each finding once.
  const std::vector<std::string> findings = faultyMessages(fixture("faulty/colorset.hrc"));
  // Without this check, end() minus the number of findings could point before the start of a
  // shorter output.
  ASSERT_GE(r.out.size(), findings.size());
  EXPECT_EQ(std::vector<std::string>(r.out.end() - findings.size(), r.out.end()), findings);
  // The log takes 19 message lines, with repeats, and 4 * 3 = 12 lines for the two banners and the
  // empty line of each run. With the 13 findings after it, that makes 44.
  EXPECT_EQ(r.out.size(), findings.size() + 19 + 4 * 3);
  std::ifstream in(log);
  std::string first;
  std::getline(in, first);
  // rfind with position 0 can match only at the start of the line, so this is a prefix test; what
  // follows the banner is left open.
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
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the checker runs. The next statement uses the same form to create an empty file.
  std::ofstream(scratch.dir / "noroot.hrc") << "<scheme name=\"x\"></scheme>\n";
  std::ofstream(scratch.dir / "empty.hrc");
  // An ordinary open of a FIFO for reading waits for a writer, and none comes here. A checker that
  // opened it that way would hang instead of reporting an error.
  ASSERT_EQ(::mkfifo((scratch.dir / "fifo.hrc").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> out;
    std::string errPart;
  };
  // Only the set without a root element gets as far as a message on stdout; the other cases
  // explain themselves on stderr alone. The log cases cover a folder that does not exist and a log
  // path equal to the colour set.
  const Case cases[] = {
      {{(scratch.dir / "absent.hrc").string()}, {}, "absent.hrc: No such file or directory"},
      {{(scratch.dir / "empty.hrc").string()}, {}, "empty.hrc: the file is empty"},
      {{(scratch.dir / "fifo.hrc").string()}, {}, "fifo.hrc: not a regular file"},
      {{(scratch.dir / "noroot.hrc").string()},
       {(scratch.dir / "noroot.hrc").string() + ": main 'Prismel' block not found"},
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
  // The last log case named this file as log and as colour set; refusing it must leave the file in
  // place.
  EXPECT_TRUE(fs::exists(scratch.dir / "noroot.hrc"));
}

// The program is copied into bin and the set into lib beside it, and it runs without arguments.
// The expected paths lie in the scratch folder, so a default taken from the build tree would fail.
// parts.hrc has to be copied too, because one expected message is about its content.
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
  EXPECT_EQ(r.out, faultyMessages((scratch.dir / "lib" / "colorset.hrc").string()));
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
  // Two texts were given but one line is expected: the text within its budget adds nothing to
  // stdout.
  ASSERT_EQ(r.out.size(), 1u) << r.err;
  EXPECT_EQ(r.out[0], "warning: " + slow.string() +
                          ":3: the line spent its work budget in rule 1 of scheme 'comment' (1 line in all)");
  EXPECT_NE(r.err.find("1 text with a warning"), std::string::npos) << r.err;

  r = runChecker(Checker, {"--verbose", "--text", fine.string(), fixture("budget/colorset.hrc")},
                 scratch.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // The report may name the text by its file name or by its full path; either form is accepted.
  bool reported = false;
  for (const std::string& line : r.out)
    reported = reported || line.find("fine.budget: type 'budget', 2 lines, the busiest used") == 0 ||
               line.find(fine.string() + ": type 'budget', 2 lines, the busiest used") == 0;
  EXPECT_TRUE(reported);

  r = runChecker(Checker, {"--text", (scratch.dir / "missing.budget").string(),
                           fixture("budget/colorset.hrc")}, scratch.dir);
  // An unreadable text gives 1, not the 2 that these tests expect for an unusable colour set or
  // command line.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read the text"), std::string::npos) << r.err;
}

TEST(PrismelCheck, HelpExplainsUsage) {
  ScratchDir scratch;
  RunResult r = runChecker(Checker, {"--help"}, scratch.dir);
  EXPECT_EQ(r.status, 0);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0],
            "usage: prismel-check [--log FILE] [--text FILE]... [--verbose] [--strict] [COLORSET]");
}

// No line of the shipped examples comes near its work budget.
TEST(PrismelCheck, ShippedExamplesStayWithinTheWorkBudget) {
  const std::string shipped = std::string(PROJECT_BINARY_DIR) + "/lib/colorset.hrc";
  // GTEST_SKIP returns from the test, so the steps below run only when the set exists.
  if (!fs::exists(shipped)) GTEST_SKIP() << "no shipped colour set in this build";
  ScratchDir scratch;
  std::vector<std::string> args;
  for (const auto& entry : fs::directory_iterator(fs::path(TEST_SOURCE_DIR) / ".." / ".." / "examples")) {
    args.push_back("--text");
    args.push_back(entry.path().string());
  }
  // With an empty examples folder the checker would get no text at all, and the test could pass
  // without having parsed one.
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

// One fault of each kind the checker warns about, each in a colour set of its own, at line 4.
TEST(PrismelCheck, WarnsWithTheFileAndLineOfEachDoubtfulPlace) {
  struct Case {
    const char* rule;
    std::string expected;  // after "FILE:4: "
    // Places reported as warnings leave the status at 0; errors and patterns that do not compile
    // give 1 even without --strict.
    int status;            // without --strict
  };
  // The colour cases turn on how slots are numbered. Without an end, color0 is group 1, so color2
  // asks for group 3 of a pattern with two. With an end, one group in each pattern fills slots 1
  // and 2, so color3 has nothing to paint. Columns in pattern errors count the opening '/' as 1,
  // which puts the '(' of '/ab(c/' at 4. An empty expected text marks a rule that must pass in
  // silence.
  const Case cases[] = {
      {R"(<blok start="/a/" end="/b/" scheme="s"/>)",
       "warning: unknown element <blok>; the loader ignores it", 0},
      {R"(<regexp strat="/a/" start="/(b)/" color0="1"/>)",
       "warning: unknown attribute 'strat' of <regexp>; the loader ignores it", 0},
      {R"(<block start="/a/" end="/b/" scheme="s">)",
       "warning: <block> is never closed; what follows it is not its content", 0},
      {R"(<block start="/(x*)/" end="/b/" scheme="s"/>)",
       "error: block start '/(x*)/' can match the empty text: the block would open again at "
       "the same column", 1},
      {R"(<regexp start="/\d+/" color0="1"/>)",
       "warning: color0 paints nothing: the pattern has no group and the rule no end (write the "
       "part to paint as a group, /(...)/)", 0},
      {R"(<regexp start="/(a)(b)/" color2="1"/>)",
       "warning: color2 paints group 3, which the pattern does not have (it has 2; without an "
       "end, group i takes color(i-1))", 0},
      {R"(<block start="/(a)/" end="/(b)/" scheme="s" color3="1"/>)",
       "warning: color3 names no group: slots 1 to 1 are the start's groups, the 1 after them "
       "the end's", 0},
      {R"(<regexp start="/\b(MAILTO|SHELL)=/" color0="1"/>)",
       "warning: '|' in '/\\b(MAILTO|SHELL)=/' joins only 'O' and 'S' (it takes the one item on "
       "each side): write each alternative as a group, (ab)|(cd)", 0},
      {R"(<regexp start="/(&lt;a)/" color0="1"/>)",
       "warning: '&lt;' in '/(&lt;a)/' is not an entity here (the markup has none): write the "
       "character itself, or an escape such as \\x3c", 0},
      {R"(<keywords color="1"><word name="if"/><word name="IF"/></keywords>)",
       "warning: keyword 'IF' is listed twice in this scheme (first at line 4)", 0},
      {R"(<block start="/(a)/" end="/\y9/" scheme="s"/>)",
       "warning: '\\y9' in '/\\y9/' names a group the start pattern does not have (it has 1)", 0},
      {R"(<regexp start="/(a)\2/" color0="1"/>)",
       "warning: '\\2' in '/(a)\\2/' names a group the pattern does not have (it has 1)", 0},
      {R"(<regexp start="/(ab)|(cd)/" color0="1"/>)", "", 0},
      {R"(<regexp start="/(&#\d+;)/" color0="1"/>)", "", 0},
      {R"(<regexp start="/(&#60;)/" color0="1"/>)",
       "warning: '&#60;' in '/(&#60;)/' is not an entity here (the markup has none): write the "
       "character itself, or an escape such as \\x3c", 0},
      {R"(<keywords matchcase="true" color="1"><word name="if"/><word name="IF"/></keywords>)",
       "", 0},
      {R"(<regexp start="/ab(c/" color0="1"/>)",
       "fault compiling regexp '/ab(c/' in 'colorset.hrc': unbalanced '(' at column 4", 1},
      {R"(<regexp start="/a]/" color0="1"/>)",
       "fault compiling regexp '/a]/' in 'colorset.hrc': ']' without its '[' at column 3", 1},
  };
  ScratchDir scratch;
  const std::string set = (scratch.dir / "colorset.hrc").string();
  for (const Case& c : cases) {
    std::ofstream(set) << "<Prismel>\n"
                          "<type name=\"t\" descr=\"T\" exts=\"/\\.t$/\"><scheme value=\"s\"/></type>\n"
                          "<scheme name=\"s\">\n"
                       << c.rule << "\n</scheme>\n</Prismel>\n";
    RunResult r = runChecker(Checker, {set}, scratch.dir);
    EXPECT_EQ(r.status, c.status) << c.rule << "\n" << r.err;
    const std::vector<std::string> none;
    // The whole output is compared, so a second message about the same rule fails the case as
    // well.
    EXPECT_EQ(r.out, c.expected.empty() ? none : std::vector<std::string>{set + ":4: " + c.expected})
        << c.rule;
    RunResult strict = runChecker(Checker, {"--strict", set}, scratch.dir);
    // With --strict a warning is enough for exit 1, while a rule without any message still gives
    // 0.
    EXPECT_EQ(strict.status, c.expected.empty() ? 0 : 1) << c.rule;
  }
}

// The loader calls the main file "colorset.hrc" in its messages; a set called otherwise is named
// by its own name, after the place as well as inside the message.
TEST(PrismelCheck, MessagesNameTheMainFileByItsOwnName) {
  ScratchDir scratch;
  const std::string set = (scratch.dir / "mine.hrc").string();
  std::ofstream(set) << "<Prismel>\n"
                        "<type name=\"t\" descr=\"T\" exts=\"/\\.t$/\"><scheme value=\"s\"/></type>\n"
                        "<scheme name=\"s\">\n"
                        "<regexp start=\"/ab(c/\" color0=\"nosuch\"/>\n"
                        "</scheme>\n</Prismel>\n";
  RunResult r = runChecker(Checker, {set}, scratch.dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, (std::vector<std::string>{
                       set + ":4: fault compiling regexp '/ab(c/' in 'mine.hrc': unbalanced '(' at "
                             "column 4",
                       set + ":4: cannot find color define 'nosuch' in mine.hrc"}));
}

// --list-types answers from the loader: types of included files in load order, texts as written
// (the markup has no entities), a type the loader refuses (no complete element) left out; a set that does not load
// gives no list and exit 2.
TEST(PrismelCheck, ListTypesNamesWhatTheLoaderRead) {
  ScratchDir scratch;
  // Two of the types written here must not be listed: one stands inside a comment, the other is
  // self-closing. Leaving them out does not make the run fail.
  std::ofstream(scratch.dir / "colorset.hrc")
      << "<Prismel>\n"
         "<!-- <type name=\"commented\" descr=\"no\" exts=\"/x/\"></type> -->\n"
         "<type name=\"first\" descr=\"A &amp; B\" exts=\"/\\.a$/i\"><scheme name=\"s\"/></type>\n"
         "<type name=\"bare\" descr=\"Bare\" exts=\"/\\.b$/\"/>\n"
         "<include name=\"more.hrc\"/>\n"
         "</Prismel>\n";
  std::ofstream(scratch.dir / "more.hrc")
      << "<type name=\"second\" descr=\"Second\" exts=\"/^x&lt;y$/\"></type>\n";
  std::ofstream(scratch.dir / "notypes.hrc") << "<Prismel></Prismel>\n";
  RunResult listed =
      runChecker(Checker, {"--list-types", (scratch.dir / "colorset.hrc").string()}, scratch.dir);
  EXPECT_EQ(listed.status, 0) << listed.err;
  // Each line holds name, descr and exts, separated by tabs. The type from more.hrc follows
  // 'first' because its include comes later in the main file.
  EXPECT_EQ(listed.out, (std::vector<std::string>{"first\tA &amp; B\t/\\.a$/i",
                                                  "second\tSecond\t/^x&lt;y$/"}));
  // This set has its root element but no type, and that counts as not loaded: nothing on stdout
  // and the reason on stderr.
  RunResult none =
      runChecker(Checker, {"--list-types", (scratch.dir / "notypes.hrc").string()}, scratch.dir);
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.out.empty());
  EXPECT_NE(none.err.find("did not load"), std::string::npos) << none.err;
}
