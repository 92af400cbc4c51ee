// Every option that a program's --help text names is documented in its manual page, so that a
// new option cannot be shipped without its page.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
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
  const std::string roff = raw.str();
  std::string text;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] == '\\' && i + 1 < roff.size() && roff[i + 1] == '-') {
      text += '-';
      ++i;
    } else if (roff[i] == '\\' && i + 2 < roff.size() && roff[i + 1] == 'f') {
      i += 2;
    } else {
      text += roff[i];
    }
  }
  return text;
}

bool isOptionByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// Options as a help text writes them: "-x" or "--long-name", standing at a line's start or after
// a blank, a bracket, a comma or a bar.
std::set<std::string> optionsIn(const std::string& help) {
  std::set<std::string> options;
  for (size_t i = 0; i < help.size(); ++i) {
    const bool boundary = i == 0 || std::string_view(" \t\n[(,|").find(help[i - 1]) != std::string_view::npos;
    if (!boundary || help[i] != '-') continue;
    size_t j = i + 1;
    if (j < help.size() && help[j] == '-') ++j;
    if (j >= help.size() || !std::isalpha(static_cast<unsigned char>(help[j]))) continue;
    while (j < help.size() && isOptionByte(help[j])) ++j;
    std::string name = help.substr(i, j - i);
    while (!name.empty() && name.back() == '-') name.pop_back();
    options.insert(name);
    i = j;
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
