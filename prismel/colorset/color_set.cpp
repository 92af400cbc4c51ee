// The colour set's life: construction (reading the main file), the accessors, and destruction
// of everything the set created.
#include "prismel/colorset/color_set.h"

#include "prismel/colorset/description_file.h"
#include "prismel/colorset/names.h"
#include "prismel/markup/markup_element.h"

namespace prismel {

ColorSet::ColorSet(const char* path, const char* logPath) {
  this->path = copyText(path != nullptr ? path : "");
  this->logPath = copyText(logPath);
  char* bytes = nullptr;
  long length = 0;
  // The log is only touched once the main file has been read.
  if (!readWholeFile(this->path, &bytes, &length) || length == 0) return;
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
