// The plug-in's LineState as kestrel reads it: the state at a line start of two editors is
// equal exactly where their parses colour the lines below alike, also across two instances of
// the module; a line the last refresh did not parse has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kestrel/editor_window.h"
#include "kestrel/plugin_module.h"
#include "process_runner.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using kestrel_test::ScratchDir;

class TextLines final : public LineSource {
public:
    explicit TextLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    std::optional<std::string_view> line(long n) override {
        if (n < 0 || n >= static_cast<long>(lines_.size())) return std::nullopt;
        return lines_[static_cast<size_t>(n)];
    }

private:
    std::vector<std::string> lines_;
};

class LineStateTest : public ::testing::Test {
protected:
    LineStateTest() {
        fs::copy_file(PRISMEL_PLUGIN, dir_ / "prismel.so");
        fs::copy_file(TEST_SOURCE_DIR "/fixtures/chunks/colorset.hrc", dir_ / "colorset.hrc");
    }
    std::unique_ptr<PluginModule> load(bool ownInstance) {
        std::string error;
        auto module = PluginModule::load((dir_ / "prismel.so").string(), &EditorWindow::control,
                                         error, {}, ownInstance);
        EXPECT_TRUE(module) << error;
        return module;
    }
    // A window of `height` lines from top, refreshed once.
    static void show(EditorWindow& window, PluginModule& plugin, long top, long height) {
        EditorWindow::View view;
        view.topLine = top;
        view.height = height;
        window.setView(view);
        window.refresh(plugin);
    }
    static std::string stateAt(PluginModule& plugin, EditorWindow& window, long line) {
        std::string state;
        EXPECT_TRUE(plugin.lineState(&window, line, state)) << "line " << line;
        return state;
    }

private:
    ScratchDir dir_;
};

// Lines 0-1 plain, a comment from line 2 to line 30, a heredoc "END" from 40 to 60 holding a
// line that opens "EOF" at the same columns, plain lines after.
std::vector<std::string> sample() {
    std::vector<std::string> lines;
    for (int n = 0; n < 80; ++n) lines.push_back("if " + std::to_string(n));
    lines[2] = "/* open";
    lines[30] = "*/ 1";
    lines[40] = "x <<END";
    lines[45] = "y <<EOF";
    lines[50] = "EOF";
    lines[60] = "END";
    return lines;
}

TEST_F(LineStateTest, EqualWhereTheParsesAgree) {
    auto plugin = load(false);
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->hasLineState());
    TextLines text(sample());
    EditorWindow real(1, "t.chk", text);
    EditorWindow guess(2, "t.chk", text);
    show(real, *plugin, 0, 80);
    // A fresh editor restarts backparse (3) lines above its window, from the root: at line 17,
    // inside the comment, and at line 44, inside the heredoc, it cannot know.
    show(guess, *plugin, 20, 20);
    EXPECT_NE(stateAt(*plugin, real, 20), stateAt(*plugin, guess, 20));  // in the comment or not
    EXPECT_EQ(stateAt(*plugin, real, 35), stateAt(*plugin, guess, 35));  // both closed
    EXPECT_EQ(stateAt(*plugin, real, 0), stateAt(*plugin, guess, 35));   // nothing open
    show(guess, *plugin, 47, 20);
    // Both are in a heredoc block of the same rule; only the start line ("END", "EOF") differs.
    EXPECT_NE(stateAt(*plugin, real, 48), stateAt(*plugin, guess, 48));
    // The guess's "EOF" closed at line 50 and opened nothing; the real one is still in "END".
    EXPECT_NE(stateAt(*plugin, real, 55), stateAt(*plugin, guess, 55));
    EXPECT_EQ(stateAt(*plugin, real, 62), stateAt(*plugin, guess, 62));
    EXPECT_NE(stateAt(*plugin, real, 41), stateAt(*plugin, real, 62));
    real.close(*plugin);
    guess.close(*plugin);
}

TEST_F(LineStateTest, EqualAcrossInstancesOfTheModule) {
    if (!PluginModule::furtherInstances()) GTEST_SKIP() << "one instance only in this build";
    auto first = load(false);
    auto second = load(true);
    ASSERT_TRUE(first && second);
    TextLines text(sample());
    EditorWindow a(1, "t.chk", text);
    EditorWindow b(1, "t.chk", text);
    show(a, *first, 0, 80);
    show(b, *second, 0, 80);
    for (long line = 0; line < 80; ++line)
        EXPECT_EQ(stateAt(*first, a, line), stateAt(*second, b, line)) << "line " << line;
    a.close(*first);
    b.close(*second);
}

TEST_F(LineStateTest, NoneForLinesTheLastRefreshDidNotParse) {
    auto plugin = load(false);
    ASSERT_TRUE(plugin);
    TextLines text(sample());
    EditorWindow window(1, "t.chk", text);
    std::string state;
    EXPECT_FALSE(plugin->lineState(&window, 0, state));  // no refresh yet
    show(window, *plugin, 20, 10);
    EXPECT_TRUE(plugin->lineState(&window, 29, state));
    EXPECT_FALSE(plugin->lineState(&window, 19, state));  // above the window
    EXPECT_FALSE(plugin->lineState(&window, 30, state));  // below it
    EditorWindow untyped(2, "t.txt", text);  // no type fits its name
    show(untyped, *plugin, 0, 10);
    EXPECT_FALSE(plugin->lineState(&untyped, 0, state));
    window.close(*plugin);
    untyped.close(*plugin);
}

}  // namespace
}  // namespace kestrel
