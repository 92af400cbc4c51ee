// Where kestrel looks for its plug-in: KESTREL_PLUGIN, then beside itself in an installed tree
// (lib/prismel/) or the build tree (lib/); --plugin overrides both.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  // Stays -1 when the pipe cannot be opened or the command does not exit normally, for instance
  // when a signal ends it.
  int status = -1;
  std::string out;
};

// The command goes through the shell, so it may begin with a variable assignment. Standard error
// is merged into out, which lets the tests search it for messages. Output is read to its end
// before pclose waits for the exit status.
RunResult run(const std::string& command) {
  RunResult result;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class PluginLocation : public testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: CTest runs them at once.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(testing::TempDir()) / ("kestrel-plugin-location-" + std::string(info->name()));
    // Clears what an interrupted earlier run may have left, since the folder name is the same on
    // every run.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "a.c") << "int n = 42;\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  const std::string bin = std::string(PROJECT_BINARY_DIR) + "/bin/kestrel";
  const std::string plugin = std::string(PROJECT_BINARY_DIR) + "/lib/prismel.so";
  fs::path dir;
};

TEST_F(PluginLocation, EnvironmentNamesThePluginAndTheOptionOverridesIt) {
  const std::string file = (dir / "a.c").string();
  RunResult missing = run("KESTREL_PLUGIN=/nonexistent/prismel.so " + bin + " cat " + file);
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.out.find("/nonexistent/prismel.so"), std::string::npos) << missing.out;
  // The unusable variable stays set, so success here shows that the option wins over it.
  RunResult chosen = run("KESTREL_PLUGIN=/nonexistent/prismel.so " + bin + " cat --plugin " + plugin +
                   " --format=attrs " + file);
  EXPECT_EQ(chosen.status, 0) << chosen.out;
  // Two hex digits per byte of "int n = 42;": 0a three times for "int", 0f for "=", 0d twice for
  // "42", and 07 for the rest.
  EXPECT_EQ(chosen.out, "0a0a0a0707070f070d0d07\n");
}

TEST_F(PluginLocation, AnInstalledTreeFindsItsPluginAndColourSet) {
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "lib" / "prismel");
  // The program is copied, not run from the build tree, so that a search beside itself starts in
  // this folder.
  fs::copy_file(bin, dir / "bin" / "kestrel");
  fs::copy_file(plugin, dir / "lib" / "prismel" / "prismel.so");
  const fs::path built = fs::path(PROJECT_BINARY_DIR) / "lib";
  fs::copy_file(built / "colorset.hrc", dir / "lib" / "prismel" / "colorset.hrc");
  fs::copy(built / "hrc", dir / "lib" / "prismel" / "hrc", fs::copy_options::recursive);
  // A KESTREL_PLUGIN inherited from the caller would decide the lookup, so it is removed first.
  RunResult painted = run("env -u KESTREL_PLUGIN " + (dir / "bin" / "kestrel").string() +
                    " cat --format=attrs " + (dir / "a.c").string());
  EXPECT_EQ(painted.status, 0) << painted.out;
  EXPECT_EQ(painted.out, "0a0a0a0707070f070d0d07\n");
}

}  // namespace
