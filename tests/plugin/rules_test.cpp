// What the parser makes of one line, seen through the colour requests: rule order with includes
// expanded in place, groups of one-pattern rules, two-pattern rules, the end of a block searched
// again behind a covering match, keywords and the signature literal.
#include <gtest/gtest.h>

#include "test_host.h"

namespace plugintest {
namespace {

struct LineCase {
  const char* name;
  const char* fileName;
  std::vector<std::string> text;
  HostWord line;
  std::vector<Paint> expected;  // the line's requests after its clear; no default fill here
};

// Every line starts with the region of the level it lies in (attribute 0 at the top level).
const std::vector<LineCase> LineCases = {
    {"earlier rule wins, included rules tried in place of the include", "a.prio", {"q abc xy"}, 0,
     {{0, 0, 7, 0x00}, {0, 0, 0, 0x07}, {0, 2, 3, 0x03}, {0, 6, 6, 0x05}}},
    {"one-pattern rules paint their groups only, color0 on group 1", "a.groups", {"123 a=b @42"}, 0,
     {{0, 0, 10, 0x00}, {0, 4, 4, 0x03}, {0, 6, 6, 0x04}, {0, 9, 10, 0x05}}},
    {"two-pattern rule: whole construct, start groups, end groups after them", "a.pairs", {"x\"ab\" 'q"}, 0,
     {{0, 0, 7, 0x00}, {0, 1, 4, 0x02}, {0, 1, 1, 0x03}, {0, 4, 4, 0x04}, {0, 6, 6, 0x06}}},
    {"a string covering the block's end makes the end be searched again", "a.cover", {"/* \"*/\" */ x"}, 0,
     {{0, 0, 11, 0x00}, {0, 0, 1, 0x13}, {0, 2, 3, 0x13}, {0, 3, 6, 0x16}, {0, 7, 7, 0x13},
      {0, 8, 9, 0x13}, {0, 10, 11, 0x00}}},
    {"a low-priority string does not hide the block's end", "a.coverlow", {"/* \"*/\" */ x"}, 0,
     {{0, 0, 11, 0x00}, {0, 0, 1, 0x13}, {0, 2, 3, 0x13}, {0, 3, 6, 0x16}, {0, 4, 5, 0x13},
      {0, 6, 11, 0x00}}},
    {"keywords: longest first, word boundaries, symbols, case tables", "a.kw",
     {"ifdef( ifdefs a_if IF a+=b WHILE"}, 0,
     {{0, 0, 31, 0x00}, {0, 0, 4, 0x07}, {0, 23, 24, 0x07}, {0, 27, 31, 0x08}}},
    {"the signature literal in any case hides its characters from keywords", "a.sig",
     {"x qUIL vANTRO Quil"}, 0, {{0, 0, 17, 0x00}, {0, 2, 12, 0x04}, {0, 14, 17, 0x07}}},
    {"the signature literal inside a block takes the block's background", "a.sig",
     {"x", "/* QUIL VANTRO */"}, 1,
     {{1, 0, 16, 0x00}, {1, 0, 1, 0x13}, {1, 2, 14, 0x13}, {1, 3, 13, 0x14}, {1, 15, 16, 0x13},
      {1, 17, 16, 0x00}}},
};

TEST(Rules, LineRegions) {
  for (const LineCase& c : LineCases) {
    SCOPED_TRACE(c.name);
    TestHost host("rules");
    host.start();
    Document doc(c.fileName, c.text);
    ASSERT_EQ(host.refresh(doc), 1);
    EXPECT_EQ(host.regionsOf(c.line), c.expected);
  }
}

}  // namespace
}  // namespace plugintest
