// Editor entries as the host sees them: one per editor, found again at every refresh, dropped by
// close events; each caps its lines by its own type; the parser restarts at most backparse lines
// above the window and resumes inside the blocks it cached.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_host.h"

namespace plugintest {
namespace {

// The lines the parser asked for, without the type choice's and the bracket step's reads.
HostWord firstParsedLine(const TestHost& host) {
  const std::vector<HostWord> lines = host.linesRead();
  return lines.empty() ? -1 : lines.front();
}

bool paintsAt(const TestHost& host, HostWord line, HostWord start, HostWord end, HostWord attribute) {
  const std::vector<Paint> regions = host.regionsOf(line);
  return std::find(regions.begin(), regions.end(), Paint{line, start, end, attribute}) != regions.end();
}

const std::string MarkAt20 = std::string(20, '.') + "mark" + std::string(6, '.');

TEST(Entries, EachEntryCapsLinesByItsOwnType) {
  TestHost host("entries");
  host.start();
  Document longDoc("a.long", {MarkAt20});
  longDoc.editorId = 1;
  Document shortDoc("a.short", {MarkAt20});
  shortDoc.editorId = 2;
  ASSERT_EQ(host.refresh(longDoc), 1);
  EXPECT_TRUE(paintsAt(host, 0, 20, 23, 0x05));
  host.clear();
  ASSERT_EQ(host.refresh(shortDoc), 1);
  EXPECT_EQ(host.regionsOf(0), (std::vector<Paint>{{0, 0, 9, 0x00}}));
  host.clear();
  ASSERT_EQ(host.refresh(longDoc), 1);
  EXPECT_TRUE(paintsAt(host, 0, 20, 23, 0x05));
}

TEST(Entries, CapOfZeroMeans8000AndCapsAreHeldAt32767) {
  struct CapCase {
    const char* fileName;
    const char* name;
  };
  for (CapCase c : {CapCase{"a.none", "no params: an inherited 0"}, CapCase{"a.zero", "maxlinelen 0"},
                    CapCase{"a.minus", "maxlinelen -1"}}) {
    SCOPED_TRACE(c.name);
    TestHost host("entries");
    host.start();
    Document doc(c.fileName, {std::string(7990, ' ') + "mark" + std::string(20, ' ')});
    ASSERT_EQ(host.refresh(doc), 1);
    EXPECT_EQ(host.regionsOf(0).front(), (Paint{0, 0, 7999, 0x00}));
    EXPECT_TRUE(paintsAt(host, 0, 7990, 7993, 0x05));
  }
  TestHost host("entries");
  host.start();
  std::string line(40000, ' ');
  line.replace(32700, 4, "mark");
  line.replace(32770, 4, "mark");
  Document doc("a.huge", {line});
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(host.regionsOf(0).front(), (Paint{0, 0, 32766, 0x00}));
  EXPECT_TRUE(paintsAt(host, 0, 32700, 32703, 0x05));
  for (const Paint& p : host.regionsOf(0)) EXPECT_LE(p.end, 32766) << p;
}

std::vector<std::string> linesWithOpenComment(int count, int commentLine) {
  std::vector<std::string> text(static_cast<size_t>(count), "x");
  text[static_cast<size_t>(commentLine)] = "/* open";
  return text;
}

// backparse 5, window of 10 lines, a comment opened on line 10 that never closes.
TEST(Entries, RestartInsideACachedBlock) {
  TestHost host("entries");
  host.start();
  Document doc("a.blocks", linesWithOpenComment(200, 10));
  for (HostWord top : {0, 8}) {
    doc.topLine = top;
    ASSERT_EQ(host.refresh(doc), 1);
  }
  // From 8 to 16 the restart is 11, inside the block found on line 10 by the previous parse.
  host.clear();
  doc.topLine = 16;
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(firstParsedLine(host), 11);
  EXPECT_EQ(host.regionsOf(16), (std::vector<Paint>{{16, 0, 0, 0x03}}));
}

TEST(Entries, AJumpRestartsBackparseAboveInTheStartScheme) {
  TestHost host("entries");
  host.start();
  Document doc("a.blocks", linesWithOpenComment(200, 10));
  ASSERT_EQ(host.refresh(doc), 1);
  host.clear();
  doc.topLine = 16;
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(firstParsedLine(host), 11);
  EXPECT_EQ(host.regionsOf(16), (std::vector<Paint>{{16, 0, 0, 0x00}}));
}

TEST(Entries, RestartLineFollowsTheTopLine) {
  TestHost host("entries");
  host.start();
  Document doc("a.far", std::vector<std::string>(6000, "x"));
  struct Step {
    HostWord top;
    HostWord firstRead;
  };
  // backparse is 2000: a jump to 5000 parses from 3000; back up to 100 parses from 100; an
  // unchanged top line parses the window alone.
  for (Step s : {Step{0, 0}, Step{5000, 3000}, Step{5000, 5000}, Step{100, 100}, Step{130, 100}}) {
    SCOPED_TRACE(s.top);
    host.clear();
    doc.topLine = s.top;
    ASSERT_EQ(host.refresh(doc), 1);
    const std::vector<HostWord> lines = host.linesRead();
    // The first refresh reads line 0 for the type choice before the parser does.
    EXPECT_EQ(s.top == 0 ? lines.at(1) : lines.at(0), s.firstRead);
    EXPECT_NE(std::find(lines.begin(), lines.end(), s.top + 9), lines.end());
  }
}

// A backparse that reads as -1 (hexadecimal FFFFFFFF) must not put the restart below the top line.
TEST(Entries, NegativeBackparseRestartsAtTheTopLine) {
  TestHost host("entries");
  host.start();
  Document doc("a.backwards", std::vector<std::string>(40, "mark"));
  ASSERT_EQ(host.refresh(doc), 1);
  host.clear();
  doc.topLine = 5;
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(firstParsedLine(host), 5);
  EXPECT_EQ(host.regionsOf(5), (std::vector<Paint>{{5, 0, 3, 0x00}, {5, 0, 3, 0x05}}));
}

TEST(Entries, CloseEventsDropEntriesAndKeepTheOthers) {
  TestHost host("entries");
  host.start();
  Document seven("a.far", std::vector<std::string>(100, "mark"));
  seven.editorId = 7;
  seven.topLine = 50;
  Document nine = seven;
  nine.editorId = 9;
  ASSERT_EQ(host.refresh(seven), 1);
  ASSERT_EQ(host.refresh(seven), 1);
  ASSERT_EQ(host.refresh(nine), 1);
  ASSERT_EQ(host.refresh(nine), 1);
  EXPECT_EQ(host.close(7), 0);
  // Editor 9 keeps its entry and its last top line: the parse starts at the window.
  host.clear();
  ASSERT_EQ(host.refresh(nine), 1);
  EXPECT_EQ(firstParsedLine(host), 50);
  EXPECT_TRUE(paintsAt(host, 50, 0, 3, 0x05));
  // Closing 7 again finds nothing and changes nothing.
  EXPECT_EQ(host.close(7), 0);
  EXPECT_EQ(host.closeWithNullParam(), 0);
  host.clear();
  ASSERT_EQ(host.refresh(nine), 1);
  EXPECT_EQ(firstParsedLine(host), 50);
  // Editor 7 gets a new entry: the type is chosen again (line 0) and parsing starts at 0.
  host.clear();
  ASSERT_EQ(host.refresh(seven), 1);
  EXPECT_EQ(host.linesRead().at(0), 0);
  EXPECT_EQ(host.linesRead().at(1), 0);
}

// A refresh of a file no type fits must not leave the previous editor unserved.
TEST(Entries, AnUntypedEditorBetweenTwoRefreshesOfATypedOne) {
  TestHost host("entries");
  host.start();
  Document typed("a.far", {"mark"});
  typed.editorId = 1;
  Document untyped("readme.md", {"mark"});
  untyped.editorId = 2;
  ASSERT_EQ(host.refresh(typed), 1);
  EXPECT_EQ(host.refresh(untyped), 0);
  host.clear();
  ASSERT_EQ(host.refresh(typed), 1);
  EXPECT_TRUE(paintsAt(host, 0, 0, 3, 0x05));
}

TEST(Entries, AnEditorNumberedMinusOneIsServed) {
  TestHost host("entries");
  host.start();
  Document doc("a.far", {"mark"});
  doc.editorId = -1;
  ASSERT_EQ(host.refresh(doc), 1);
  host.clear();
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_TRUE(paintsAt(host, 0, 0, 3, 0x05));
}

TEST(Entries, EventOneIsIgnored) {
  TestHost host("entries");
  host.start();
  Document doc("a.far", {"mark"});
  EXPECT_EQ(host.refresh(doc, EventIgnored), 0);
  EXPECT_TRUE(host.commands.empty());
  EXPECT_EQ(host.refresh(doc, 7), 1);
}

}  // namespace
}  // namespace plugintest
