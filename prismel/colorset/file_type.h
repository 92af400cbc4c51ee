// A file type: how a file is recognised and which scheme highlights it. Its "scheme" and
// "load" children are read only when the type is first used.
#pragma once

#include <cstdint>

namespace prismel {

class MarkupElement;
class Regexp;
class Scheme;
class TypeSettings;

class FileType {
 public:
  char* description = nullptr;       // owned copy of descr; the text messages show
  char* name = nullptr;              // owned copy of name; key for "switch" and the type settings
  char* schemeName = nullptr;        // owned; the "scheme" child's value, null until loadType
  TypeSettings* settings = nullptr;  // created, filled and freed by the plug-in shell
  int32_t loaded = 0;                // 1 once loadType has read the type
  MarkupElement* element = nullptr;  // the "type" element, borrowed from a kept document
  Scheme* scheme = nullptr;          // start scheme, set by linking
  Regexp* fileNameExpr = nullptr;    // owned; compiled from exts
  FileType* next = nullptr;
  const char* sourceFile = nullptr;  // the file of element, interned by the set (messages)

  FileType() = default;
  ~FileType();  // frees the texts and fileNameExpr; never settings
  FileType(const FileType&) = delete;
  FileType& operator=(const FileType&) = delete;
};

}  // namespace prismel
