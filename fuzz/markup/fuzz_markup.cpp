// Any bytes as a description file: the reader must build a sound tree without reading outside
// the buffer (also when it stops at a bound on its nodes), and every read operation must hold on
// whatever it built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "prismel/markup/markup_element.h"
#include "prismel/markup/number.h"

namespace {

// Document order is pre-order; walk it with the node's own operations and check the links.
void walk(prismel::MarkupElement* document) {
  using prismel::MarkupElement;
  int guard = 0;
  for (MarkupElement* node = document->getNextInOrder(); node; node = node->getNextInOrder()) {
    if (node->getNext() && node->getNext()->getPrev() != node) std::abort();
    if (node->getFirstChild() && node->getFirstChild()->getParent() != node) std::abort();
    if (node->kind == prismel::KindText) {
      if (node->text[node->textLength] != '\0') std::abort();
      continue;
    }
    if (node->attributeCount < 0 || node->attributeCount > MarkupElement::MaxAttributes) {
      std::abort();
    }
    // Look every attribute up by its own name and by a few fixed names.
    for (int i = 0; i < node->attributeCount; ++i) {
      const char* value = node->getAttribute(node->attributes[i].name);
      if (!value) std::abort();
      int number = 0;
      node->getIntAttribute(node->attributes[i].name, &number);
      double d;
      prismel::parseNumber(node->attributes[i].value, &d);
      prismel::parseShortNumber(node->attributes[i].value, &d);
    }
    int number = 0;
    node->getIntAttribute("value", &number);
    (void)node->getAttribute("name");
    if (++guard > 1000000) break;
  }
  (void)document->getLastInOrder();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exactly sized copy, so that a read past the end is caught.
  std::vector<char> bytes(data, data + size);
  prismel::MarkupElement document;
  document.parse(bytes.data(), static_cast<int>(bytes.size()));
  walk(&document);
  // The same bytes within a node bound that the input itself chooses: the reading stops there,
  // and what it built must be as sound.
  prismel::MarkupElement bounded;
  long made = 0;
  const long bound = size > 0 ? data[0] % 16 : 0;
  const int whole = bounded.parseBounded(bytes.data(), static_cast<int>(bytes.size()), bound, &made);
  if (made > bound || (!whole && made != bound)) std::abort();
  walk(&bounded);
  return 0;
}
