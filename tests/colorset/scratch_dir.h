// Test support: a scratch directory of small description files, and reading a load log back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace colorset_test {

// A fresh directory per test and process (builds of other presets may run the same test at the
// same time), removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("colorset-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

inline std::string fixture(const std::string& relative) {
  return std::string(TEST_SOURCE_DIR) + "/fixtures/" + relative;
}

inline std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline bool isBanner(const std::string& line) {
  return line.empty() || line.rfind("--- ", 0) == 0;
}

// The log's messages in order, banners and empty lines left out.
inline std::vector<std::string> logMessages(const std::string& path) {
  std::vector<std::string> messages;
  for (const std::string& line : readLines(path))
    if (!isBanner(line)) messages.push_back(line);
  return messages;
}

// The messages of each logging run, one vector per run.
inline std::vector<std::vector<std::string>> logRuns(const std::string& path) {
  std::vector<std::vector<std::string>> runs;
  for (const std::string& line : readLines(path)) {
    if (line.rfind("--- start logging ---", 0) == 0 || line.rfind("--- loading type", 0) == 0)
      runs.emplace_back();
    else if (!isBanner(line) && !runs.empty())
      runs.back().push_back(line);
  }
  return runs;
}

inline std::string wrapMain(const std::string& body) { return "<Prismel>\n" + body + "\n</Prismel>\n"; }

}  // namespace colorset_test
