// Every option that a program's --help text names is documented in its manual page, so that a
// new option cannot be shipped without its page.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string runHelp(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The page as a reader sees its words: roff's "\-" is a hyphen, font changes are dropped.
std::string pageText(const std::string& program) {
  std::ifstream in(std::string(MAN_PAGE_DIR) + "/" + program + ".1");
  std::stringstream raw;
  raw << in.rdbuf();
  std::string text = std::regex_replace(raw.str(), std::regex(R"(\\f[BIRP])"), "");
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// Options as a help text writes them: "-x" or "--long-name", standing after a blank, a bracket,
// a comma or a bar.
std::set<std::string> optionsIn(const std::string& help) {
  std::set<std::string> options;
  static const std::regex option(R"((^|[\s\[(,|])(--?[A-Za-z][A-Za-z0-9-]*))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[2];
    while (!name.empty() && name.back() == '-') name.pop_back();
    options.insert(name);
  }
  return options;
}

TEST(ManPages, DocumentEveryOptionOfTheHelpText) {
  struct Program {
    std::string page;
    std::vector<std::string> helpCommands;
  };
  const std::string bin = std::string(PROJECT_BINARY_DIR) + "/bin/";
  const Program programs[] = {
      {"kestrel", {"kestrel --help", "kestrel cat --help", "kestrel view --help"}},
      {"prismel-check", {"prismel-check --help"}},
      {"applier", {"applier --help"}},
      {"mkupdate", {"mkupdate --help"}},
      {"lh5pack", {"lh5pack --help"}},
  };
  for (const Program& program : programs) {
    const std::string page = pageText(program.page);
    ASSERT_FALSE(page.empty()) << "no page man/" << program.page << ".1";
    for (const std::string& command : program.helpCommands) {
      const std::string help = runHelp(bin + command);
      const std::set<std::string> options = optionsIn(help);
      EXPECT_FALSE(options.empty()) << command << " names no option:\n" << help;
      for (const std::string& name : options)
        EXPECT_NE(page.find(name), std::string::npos)
            << name << " (from " << command << ") is not in man/" << program.page << ".1";
    }
  }
}

}  // namespace
