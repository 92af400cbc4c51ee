// The block cache through the plug-in's refreshes: after scrolling far down, the blocks more than
// backparse lines above the window are gone, and a jump back up paints the window as a jump
// there from the top of the file does (both restart at most backparse lines above it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_host.h"

namespace plugintest {
namespace {

// A quote opens on every even line and closes on the next. The fixture's backparse is odd (21), so
// a parse that restarts at the top line instead of backparse lines above it pairs the quotes the
// other way round, and paints differently.
std::vector<std::string> quotes() {
  std::vector<std::string> text;
  for (int i = 0; i < 2000; ++i) text.push_back(i % 2 == 0 ? "a '1" : "2' 3");
  return text;
}

std::vector<Paint> windowAt(TestHost& host, Document& doc, HostWord top) {
  host.clear();
  doc.topLine = top;
  EXPECT_EQ(host.refresh(doc), 1);
  return host.paints();
}

TEST(Cache, AJumpBackAfterScrollingPaintsAsAJumpFromTheTop) {
  for (HostWord top : {HostWord{1000}, HostWord{1001}, HostWord{40}}) {
    SCOPED_TRACE(top);
    TestHost scrolled("cache");
    scrolled.start();
    Document doc("a.quotes", quotes());
    for (HostWord t = 0; t < 1990; t += 10) windowAt(scrolled, doc, t);
    const std::vector<Paint> back = windowAt(scrolled, doc, top);

    TestHost jumped("cache");
    jumped.start();
    Document fresh("a.quotes", quotes());
    windowAt(jumped, fresh, 0);
    EXPECT_EQ(back, windowAt(jumped, fresh, top));
    // Both parsed from backparse lines above the window.
    const std::vector<HostWord> read = jumped.linesRead();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front(), top - 21);
  }
}

// Scrolling back by less than backparse finds the blocks still cached: the parse starts at the
// new top line itself.
TEST(Cache, SmallScrollsBackRestartAtTheTopLine) {
  TestHost host("cache");
  host.start();
  Document doc("a.quotes", quotes());
  for (HostWord t = 0; t <= 500; t += 10) windowAt(host, doc, t);
  windowAt(host, doc, 495);
  const std::vector<HostWord> read = host.linesRead();
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read.front(), 495);
  // Line 495 is inside a quote opened on 494: "2" in the block's colour (2), the closing quote,
  // then the number 3 outside.
  EXPECT_EQ(host.regionsOf(495), (std::vector<Paint>{{495, 0, 0, 2}, {495, 1, 1, 2}, {495, 2, 3, 0}, {495, 3, 3, 6}}));
}

}  // namespace
}  // namespace plugintest
