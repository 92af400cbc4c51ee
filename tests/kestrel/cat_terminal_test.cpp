// kestrel cat on a real terminal (tmux): with --paging=auto a file taller than the screen opens
// in kestrel view, a short one is written as it is and kestrel ends; --paging=never writes
// even the tall one.
#include <gtest/gtest.h>

#include <string>

#include "probe_folder.h"
#include "tmux_session.h"

namespace kestrel_test {
namespace {

std::string catCommand(const ProbeFolder& probe, const std::string& options, const std::string& file) {
    // The shell keeps the pane open after kestrel ends, so that what it wrote can be read.
    return "sh -c '" PROJECT_BINARY_DIR "/bin/kestrel cat --no-config --plugin " + probe.plugin() + " " +
           options + " " + file + "; echo kestrel-ended-$?; sleep 30'";
}

TEST(KestrelCatOnATerminal, PagesATallFileThroughTheViewer) {
    ProbeFolder probe;
    std::string text;
    for (int n = 1; n <= 60; ++n) text += "row " + std::to_string(n) + "\n";
    const std::string tall = probe.file("tall.txt", text).string();
    const std::string shortFile = probe.file("short.txt", "one\ntwo\n").string();

    TmuxSession paged(catCommand(probe, "", tall), 60, 12);
    // The viewer shows the first rows and waits for keys; cat wrote nothing past the screen.
    ASSERT_TRUE(paged.waitForText("row 11")) << paged.screen();
    EXPECT_EQ(paged.screen().find("row 13"), std::string::npos) << paged.screen();
    EXPECT_EQ(paged.screen().find("kestrel-ended"), std::string::npos) << paged.screen();
    paged.sendKeys({"q"});
    EXPECT_TRUE(paged.waitForText("kestrel-ended-0")) << paged.screen();

    TmuxSession direct(catCommand(probe, "", shortFile), 60, 12);
    EXPECT_TRUE(direct.waitForText("kestrel-ended-0")) << direct.screen();
    EXPECT_NE(direct.screen().find("one"), std::string::npos);

    TmuxSession never(catCommand(probe, "--paging=never", tall), 60, 12);
    EXPECT_TRUE(never.waitForText("kestrel-ended-0")) << never.screen();
    EXPECT_NE(never.screen().find("row 60"), std::string::npos) << never.screen();
}

}  // namespace
}  // namespace kestrel_test
