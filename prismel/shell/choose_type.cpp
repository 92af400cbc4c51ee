// The type choice. The patterns match NUL-terminated texts, while the host's line texts carry a
// length and need not end in NUL: the first line is matched as a bounded copy.
#include "prismel/shell/choose_type.h"

#include <cstring>
#include <string>

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/names.h"
#include "prismel/markup/markup_element.h"
#include "prismel/regexp/regexp.h"
#include "prismel/shell/type_settings.h"

namespace prismel {

namespace {

// Match offsets are 16-bit: longer texts are matched over their first LongestLine bytes.
std::string boundedCopy(const char* text, size_t length) {
  if (length > static_cast<size_t>(LongestLine)) length = LongestLine;
  return std::string(text, length);
}

int matches(Regexp& expression, const std::string& text) {
  MatchRecord record;
  return expression.match(text.c_str(), &record);
}

FileType* typeNamed(ColorSet* colorSet, const char* name) {
  for (FileType* type = colorSet->nextType(nullptr); type; type = colorSet->nextType(type))
    if (nameEquals(type->name, name)) return type;
  return nullptr;
}

// The "type" value of the first switch whose pattern matches the line, or null.
const char* switchedTypeName(FileType* candidate, const std::string& line) {
  if (!candidate->element) return nullptr;
  for (MarkupElement* child = candidate->element->getFirstChild(); child;
       child = child->getNext()) {
    if (!nameEquals(child->name, "switch")) continue;
    const char* pattern = child->getAttribute("match");
    const char* typeName = child->getAttribute("type");
    if (!pattern || !typeName) continue;
    Regexp expression(pattern);
    if (expression.isValid() && matches(expression, line)) return typeName;
  }
  return nullptr;
}

}  // namespace

FileType* chooseType(ColorSet* colorSet, const char* fileName, const char* firstLine, int length) {
  if (!colorSet) return nullptr;
  const std::string name =
      fileName ? boundedCopy(fileName, strnlen(fileName, LongestLine)) : std::string();
  FileType* candidate = nullptr;
  for (FileType* type = colorSet->nextType(nullptr); type && !candidate;
       type = colorSet->nextType(type))
    if (type->fileNameExpr && matches(*type->fileNameExpr, name)) candidate = type;
  if (!candidate || !firstLine) return candidate;
  const std::string line = boundedCopy(firstLine, length > 0 ? static_cast<size_t>(length) : 0);
  const char* typeName = switchedTypeName(candidate, line);
  if (!typeName) return candidate;
  FileType* switched = typeNamed(colorSet, typeName);
  return switched ? switched : candidate;
}

}  // namespace prismel
