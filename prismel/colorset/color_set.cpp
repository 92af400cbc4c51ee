// The colour set's life: construction (reading the main file), the accessors, and destruction
// of everything the set created.
#include "prismel/colorset/color_set.h"

#include <cstring>

#include "prismel/colorset/description_file.h"
#include "prismel/colorset/names.h"
#include "prismel/markup/markup_element.h"

namespace prismel {

ColorSet::ColorSet(const char* path, const char* logPath, LoadLogObserver* observer)
    : observer(observer) {
  this->path = copyText(path != nullptr ? path : "");
  this->logPath = copyText(logPath);
  char* bytes = nullptr;
  long length = 0;
  // The log is only touched once the main file has been read, or found longer than a load may
  // read (load then says so).
  if (!readWholeFile(this->path, &bytes, &length, MaxLoadBytes) && length <= MaxLoadBytes) return;
  if (length == 0) return;
  loaded = load(bytes, length);
  delete[] bytes;
}

ColorSet::~ColorSet() {
  ColorDefine* define = defines;
  while (define != nullptr) {
    ColorDefine* next = define->next;
    delete[] define->name;
    delete define;
    define = next;
  }
  delete[] logPath;
  delete[] path;
  freeLists();  // after a failed load every list is already empty
  if (log != nullptr) std::fclose(log);
  while (sourceNames != nullptr) {
    SourceName* next = sourceNames->next;
    delete[] sourceNames->text;
    delete sourceNames;
    sourceNames = next;
  }
}

const char* ColorSet::internSourceName(const char* name) {
  if (observer == nullptr || name == nullptr) return nullptr;
  for (SourceName* n = sourceNames; n != nullptr; n = n->next) {
    if (std::strcmp(n->text, name) == 0) return n->text;
  }
  sourceNames = new SourceName{copyText(name), sourceNames};
  return sourceNames->text;
}

void ColorSet::readingElement(const MarkupElement* element) {
  sourceLine = element != nullptr ? element->line : 0;
}

void ColorSet::freeLists() {
  schemeIndex.clear();
  defineIndex.clear();
  Scheme* scheme = schemes;
  while (scheme != nullptr) {
    Scheme* next = scheme->next;
    delete scheme;
    scheme = next;
  }
  schemes = nullptr;
  FileType* type = types;
  while (type != nullptr) {
    FileType* next = type->next;
    delete type;
    type = next;
  }
  types = nullptr;
  delete document;
  document = nullptr;
  root = nullptr;
  while (keptDocuments != nullptr) {
    KeptDocument* next = keptDocuments->next;
    delete keptDocuments->document;
    delete keptDocuments;
    keptDocuments = next;
  }
}

int ColorSet::isLoaded() const { return loaded; }

FileType* ColorSet::nextType(FileType* t) const {
  FileType* candidate = t == nullptr ? types : t->next;
  // The trailing empty type (no successor) is never handed out.
  if (candidate == nullptr || candidate->next == nullptr) return nullptr;
  return candidate;
}

}  // namespace prismel
