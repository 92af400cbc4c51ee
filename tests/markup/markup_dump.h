// Test helpers: parse a text from an exactly sized heap copy (so a read past the end shows under
// AddressSanitizer) and write the tree as a compact line, checking every link on the way.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "prismel/markup/markup_element.h"

namespace prismel::testing {

inline std::unique_ptr<MarkupElement> parseText(std::string_view source) {
  auto document = std::make_unique<MarkupElement>();
  auto bytes = std::make_unique<char[]>(source.size());
  std::copy(source.begin(), source.end(), bytes.get());
  EXPECT_EQ(document->parse(bytes.get(), static_cast<int>(source.size())), 1);
  return document;
}

// Open element: <name a=v>; complete element: name{children}; text: "bytes"; siblings joined
// by spaces. Link faults are reported as test failures.
inline std::string dumpChain(MarkupElement* first, MarkupElement* parent,
                             MarkupElement* before = nullptr) {
  std::string out;
  int count = 0;
  for (MarkupElement* node = first; node; before = node, node = node->next, ++count) {
    EXPECT_EQ(node->prev, before) << "prev link of node " << count;
    EXPECT_EQ(node->parent, parent) << "parent link of node " << count;
    if (!out.empty()) out += ' ';
    switch (node->kind) {
      case KindText:
        EXPECT_EQ(node->name, nullptr);
        EXPECT_EQ(node->text[node->textLength], '\0');
        out += '"' + std::string(node->text, node->textLength) + '"';
        break;
      case KindOpen:
      case KindComplete: {
        std::string head = node->name;
        for (int a = 0; a < node->attributeCount; ++a) {
          head += std::string(" ") + node->attributes[a].name + "=" + node->attributes[a].value;
        }
        if (node->kind == KindOpen) {
          EXPECT_EQ(node->firstChild, nullptr);
          out += "<" + head + ">";
        } else {
          int children = 0;
          for (MarkupElement* c = node->firstChild; c; c = c->next) ++children;
          EXPECT_EQ(node->childCount, children) << head;
          out += head + "{" + dumpChain(node->firstChild, node) + "}";
        }
        break;
      }
      default:
        ADD_FAILURE() << "unexpected kind " << int(node->kind);
    }
  }
  return out;
}

// The top-level chain after the document node.
inline std::string dumpDocument(MarkupElement* document) {
  EXPECT_EQ(document->kind, KindDocument);
  EXPECT_EQ(document->prev, nullptr);
  EXPECT_EQ(document->parent, nullptr);
  EXPECT_EQ(document->firstChild, nullptr);
  return dumpChain(document->next, nullptr, document);
}

}  // namespace prismel::testing
