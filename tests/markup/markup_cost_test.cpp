// What a parsed document costs: this test binary counts every operator new, and a document of
// many small elements must take one allocation and about a hundred bytes an element
// besides the one copy of its buffer, whether the elements are empty, open or carry attributes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "prismel/markup/markup_element.h"

#include "tests/support/counting_new.h"

using prismel::MarkupElement;

namespace {

TEST(MarkupCost, AnElementTakesOneAllocationAndAboutAHundredBytes) {
  struct Case {
    const char* name;
    std::string element;
    long bytesPerElement;  // at most, besides the buffer's copy
  };
  const Case cases[] = {
      // "<x/>" is an open element named "x/": both hold a place on the stack of open elements
      // while the parse runs.
      {"empty", "<x/>", 120},
      {"open", "<x>", 120},
      {"attributes", "<word name='while' color=\"1\"/>", 170},
      {"text between", "<x/>t", 216},  // the text run is a node of its own
  };
  constexpr long Elements = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer;
    for (long i = 0; i < Elements; ++i) buffer += c.element;
    const long countBefore = allocations;
    const long bytesBefore = allocatedBytes;
    {
      MarkupElement document;
      document.parse(buffer.data(), static_cast<int>(buffer.size()));
      const long nodes = Elements * (c.element.back() == 't' ? 2 : 1);
      // A node each, and the blocks the attribute slots are handed out from.
      EXPECT_LE(allocations - countBefore, nodes + nodes / 1000 + 64);
      const long perElement =
          (allocatedBytes - bytesBefore - static_cast<long>(buffer.size())) / Elements;
      EXPECT_LE(perElement, c.bytesPerElement);
      // The counts do see the nodes, so the checks above can fail.
      EXPECT_GE(allocations - countBefore, Elements);
    }
  }
}

}  // namespace
