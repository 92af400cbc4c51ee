// kestrel's HTML page opened in a real browser (headless Chromium): the page loads, its <pre>
// holds the file's text with the colour spans, and a screenshot of it can be taken. The
// screenshot is kept in the build folder (tests/kestrel-html.png) for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {
namespace {

namespace fs = std::filesystem;

ProcessResult runChromium(const ScratchDir& dir, const std::vector<std::string>& extra) {
    ScratchDir profile;  // a new empty profile for every run
    std::vector<std::string> args{"/usr/bin/chromium", "--headless", "--disable-gpu", "--disable-quic",
                                  "--no-first-run", "--disable-background-networking",
                                  "--disable-component-update", "--disable-sync",
                                  "--user-data-dir=" + profile.path().string()};
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("file://" + (dir / "page.html").string());
    return runProcess(args);
}

TEST(KestrelHtmlInBrowser, LoadsThePageWithTheColouredText) {
    ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "the Debian package chromium is needed";
    ScratchDir dir;
    fs::copy_file(PRISMEL_PLUGIN, dir / "prismel.so");
    fs::copy_file(TEST_SOURCE_DIR "/fixtures/basic/colorset.hrc", dir / "colorset.hrc");
    writeFile(dir / "page.tst", "if 1 < 2 && x\n/* <b> */\nwhile (3)\n");
    auto page = runKestrel({"cat", "--plugin", (dir / "prismel.so").string(), "--format=html",
                            (dir / "page.tst").string()});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    writeFile(dir / "page.html", page.out);

    // The DOM as the browser built it: the text survived escaping, the spans carry the colours.
    auto dom = runChromium(dir, {"--dump-dom"});
    ASSERT_EQ(dom.exitCode, 0) << dom.err;
    EXPECT_NE(dom.out.find("<pre class=\"kestrel\"><span class=\"f11\">if</span> <span class=\"f14\">1</span>"
                           " &lt; <span class=\"f14\">2</span> &amp;&amp; x\n"
                           "<span class=\"f2\">/* &lt;b&gt; */</span>\n"
                           "<span class=\"f11\">while</span> (<span class=\"f14\">3</span>)\n</pre>"),
              std::string::npos)
        << dom.out;

    auto shot = runChromium(dir, {"--window-size=480,160", "--screenshot=" + (dir / "shot.png").string()});
    ASSERT_EQ(shot.exitCode, 0) << shot.err;
    std::string png = readFile(dir / "shot.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    fs::copy_file(dir / "shot.png", PROJECT_BINARY_DIR "/tests/kestrel-html.png",
                  fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace kestrel_test
