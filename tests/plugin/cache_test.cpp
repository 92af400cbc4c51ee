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

// The regions of every line from 0 to `lines`, painted by windows of `height` rows whose top
// moves down by `step`: with step == height each window starts where the last parse ended.
std::vector<std::vector<Paint>> pagedRegions(const std::vector<std::string>& text, HostWord height,
                                             HostWord step, HostWord lines,
                                             const std::vector<std::string>* editedAfterFirst = nullptr) {
  TestHost host("cache");
  host.start();
  Document doc("a.quotes", text);
  doc.windowHeight = height;
  std::vector<std::vector<Paint>> regions(static_cast<size_t>(lines));
  for (HostWord top = 0; top < lines; top += step) {
    windowAt(host, doc, top);
    for (HostWord n = top; n < top + step && n < lines; ++n)
      regions[static_cast<size_t>(n)] = host.regionsOf(n);
    if (top == 0 && editedAfterFirst) doc.setText(*editedAfterFirst);
  }
  return regions;
}

// Paging straight down (each window's top where the last parse ended) goes on from the state the
// last parse ended in; windows that overlap by a row restart backparse lines above instead. With
// the fixture's odd backparse a wrong state pairs the quotes the other way round.
TEST(Cache, PagingStraightDownPaintsAsARestartDoes) {
  for (HostWord height : {HostWord{30}, HostWord{21}, HostWord{7}}) {
    SCOPED_TRACE(height);
    EXPECT_EQ(pagedRegions(quotes(), height, height, 600),
              pagedRegions(quotes(), height + 1, height, 600));
  }
}

// A line between the restart line and the window that changed since the last parse read it makes
// the refresh restart as usual, so the change shows in the window below it.
TEST(Cache, PagingDownAfterAnEditAboveTheWindowRestarts) {
  std::vector<std::string> edited = quotes();
  edited[24] = "a 1";  // the quote opened on line 24 is gone: the pairs below swap
  const std::vector<std::vector<Paint>> paged = pagedRegions(quotes(), 30, 30, 120, &edited);
  // The reference: every window after the first over the edited text, restarting as usual.
  std::vector<std::vector<Paint>> expected = pagedRegions(edited, 31, 30, 120);
  for (HostWord n = 0; n < 30; ++n)
    expected[static_cast<size_t>(n)] = pagedRegions(quotes(), 30, 30, 30)[static_cast<size_t>(n)];
  EXPECT_EQ(paged, expected);
  EXPECT_NE(paged[30], pagedRegions(quotes(), 30, 30, 120)[30]);
}

}  // namespace
}  // namespace plugintest
