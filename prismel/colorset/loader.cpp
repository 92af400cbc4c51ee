// Reading description files into the set: the main file's root, the file-level elements
// ("define", "include", "scheme", "type"), and the lazy reading of a type's own files.
#include <cstdio>
#include <cstring>

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/description_file.h"
#include "prismel/colorset/names.h"
#include "prismel/markup/markup_element.h"
#include "prismel/regexp/pattern_check.h"
#include "prismel/regexp/regexp.h"

namespace prismel {

namespace {

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

int ColorSet::countLoadFile() {
  if (loadWork.boundHit) return 0;
  if (loadWork.filesRead >= MaxLoadFiles) {
    logLoadBound();
    return 0;
  }
  ++loadWork.filesRead;
  return 1;
}

int ColorSet::countLoadElement() {
  if (loadWork.boundHit) return 0;
  if (loadWork.elementsRead >= MaxLoadElements) {
    logLoadBound();
    return 0;
  }
  ++loadWork.elementsRead;
  return 1;
}

void ColorSet::logLoadBound() {
  loadWork.boundHit = 1;
  logMessage(
      "load stopped in '%s': one load reads at most %d files of %ld MB in all, %ld markup nodes "
      "and %d elements\n",
      currentFile, MaxLoadFiles, MaxLoadBytes >> 20, MaxLoadNodes, MaxLoadElements);
}

MarkupElement* ColorSet::parseCounted(const char* bytes, long length) {
  if (length > loadBytesLeft()) {
    logLoadBound();
    return nullptr;
  }
  loadWork.bytesRead += length;
  auto* parsed = new MarkupElement();
  long made = 0;
  const int whole = parsed->parseBounded(bytes, static_cast<int>(length),
                                         MaxLoadNodes - loadWork.nodesMade, &made);
  loadWork.nodesMade += made;
  if (!whole) {
    delete parsed;
    logLoadBound();
    return nullptr;
  }
  return parsed;
}

int ColorSet::load(const char* bytes, long length) {
  beginLog("--- start logging ---", 1);
  loadWork = LoadWork{};
  loadWork.filesRead = 1;
  currentFile = "colorset.hrc";
  sourceFile = internSourceName(path);
  sourceLine = 0;
  document = parseCounted(bytes, length);
  if (document == nullptr) {
    endLog();
    return 0;
  }
  for (MarkupElement* node = document->getNext(); node != nullptr; node = node->getNext()) {
    if (node->getKind() == KindComplete && nameEquals(node->name, "Prismel")) {
      root = node;
      break;
    }
  }
  if (root == nullptr) {
    delete document;
    document = nullptr;
    logMessage("main 'Prismel' block not found\n");
    endLog();
    return 0;
  }
  defines = defineTail = new ColorDefine();
  schemes = new Scheme();
  types = new FileType();
  Scheme* schemeTail = schemes;
  FileType* typeTail = types;
  // An include of the main file itself is a cycle like any other.
  std::snprintf(openFiles[0], sizeof openFiles[0], "%s", path);
  openDepth = 1;
  readElements(root->getFirstChild(), &schemeTail, &typeTail);
  openDepth = 0;
  link();
  endLog();
  return 1;
}

// Returns how many types were appended from this very sibling list (not from nested includes),
// so that the caller knows whether the document holding the list must be kept.
int ColorSet::readElements(MarkupElement* first, Scheme** schemeTail, FileType** typeTail) {
  int typesAppended = 0;
  for (MarkupElement* node = first; node != nullptr; node = node->getNext()) {
    const char* name = node->name;
    if (name == nullptr) continue;
    readingElement(node);
    if (!countLoadElement()) break;
    if (nameEquals(name, "define")) {
      readDefine(node);
    } else if (nameEquals(name, "include")) {
      const char* fileName = node->getAttribute("name");
      if (fileName == nullptr) continue;
      const char* including = currentFile;
      currentFile = fileName;
      readReferencedFile(fileName, schemeTail, typeTail);
      currentFile = including;
    } else if (nameEquals(name, "scheme")) {
      if (schemeTail != nullptr && readScheme(node, *schemeTail)) {
        (*schemeTail)->next = new Scheme();
        *schemeTail = (*schemeTail)->next;
      }
    } else if (nameEquals(name, "type")) {
      if (typeTail != nullptr && readType(node, *typeTail)) {
        (*typeTail)->next = new FileType();
        *typeTail = (*typeTail)->next;
        ++typesAppended;
      }
    }
  }
  return typesAppended;
}

void ColorSet::readDefine(MarkupElement* element) {
  const char* name = element->getAttribute("name");
  if (name == nullptr) return;  // a define must be named to be of any use
  // The name goes in first, so the value sees the defines before this one and itself as 0.
  defineTail->name = copyText(name);
  defineIndex.add(defineTail->name, defineTail, definesIndexed++);
  defineTail->value = 0;
  defineTail->value = colorAttribute(element, "value");
  defineTail->next = new ColorDefine();
  defineTail = defineTail->next;
}

int ColorSet::readType(MarkupElement* element, FileType* type) {
  const char* exts = element->getAttribute("exts");
  if (exts == nullptr || element->getKind() != KindComplete) return 0;
  type->description = copyText(element->getAttribute("descr"));
  type->name = copyText(element->getAttribute("name"));
  type->fileNameExpr = new Regexp(exts);
  if (!type->fileNameExpr->isValid()) {
    logMessage("fault compiling regexp '%.*s%s' in type '%s'\n", shownPatternLength(exts), exts,
               shownPatternTail(exts), orEmpty(type->description));
  }
  type->element = element;
  type->sourceFile = sourceFile;
  type->loaded = 0;
  type->settings = nullptr;
  return 1;
}

void ColorSet::readReferencedFile(const char* name, Scheme** schemeTail, FileType** typeTail) {
  char resolved[MaxPathLength + 1];
  int refused =
      !resolveFileName(path, name, resolved, MaxPathLength) || openDepth >= MaxIncludeDepth;
  for (int i = 0; !refused && i < openDepth; ++i) {
    if (std::strcmp(openFiles[i], resolved) == 0) refused = 1;
  }
  if (!refused && !countLoadFile()) return;
  char* bytes = nullptr;
  long length = 0;
  if (refused || !readWholeFile(resolved, &bytes, &length, loadBytesLeft())) {
    if (!refused && length > loadBytesLeft())
      logLoadBound();
    else
      logMessage("cannot include file '%s'\n", currentFile);
    return;
  }
  if (length == 0) return;
  MarkupElement* included = parseCounted(bytes, length);
  delete[] bytes;
  if (!included) return;
  std::memcpy(openFiles[openDepth], resolved, sizeof resolved);
  ++openDepth;
  const char* includingFile = sourceFile;
  const int32_t includingLine = sourceLine;
  sourceFile = internSourceName(name);
  int typesAppended = readElements(included->getNext(), schemeTail, typeTail);
  sourceFile = includingFile;
  sourceLine = includingLine;
  --openDepth;
  if (typesAppended > 0) {
    // Its types borrow their elements from it for the set's life.
    keptDocuments = new KeptDocument{included, keptDocuments};
  } else {
    delete included;
  }
}

int ColorSet::loadType(FileType* type) {
  if (type == nullptr) return 0;
  if (type->loaded) return 1;
  if (schemes == nullptr) return 0;  // a set that did not load has no types to read
  char banner[512];
  // Cut long descriptions so that the banner keeps its closing quote.
  std::snprintf(banner, sizeof banner, "--- loading type '%.488s' ---", orEmpty(type->description));
  beginLog(banner, 0);
  loadWork = LoadWork{};
  Scheme* schemeTail = schemes;
  while (schemeTail->next != nullptr) schemeTail = schemeTail->next;
  int sawScheme = 0;
  for (MarkupElement* child = type->element->getFirstChild(); child != nullptr;
       child = child->getNext()) {
    sourceFile = type->sourceFile;
    readingElement(child);
    if (nameEquals(child->name, "scheme")) {
      const char* value = child->getAttribute("value");
      if (value == nullptr) continue;  // names no scheme: as if it were not there
      delete[] type->schemeName;
      type->schemeName = copyText(value);
      sawScheme = 1;
    } else if (nameEquals(child->name, "load")) {
      const char* fileName = child->getAttribute("value");
      if (fileName == nullptr) continue;
      const char* before = currentFile;
      currentFile = fileName;
      readReferencedFile(fileName, &schemeTail, nullptr);
      currentFile = before;
    }
  }
  type->loaded = 1;
  sourceFile = type->sourceFile;
  readingElement(type->element);
  if (!sawScheme)
    logMessage("found type block '%s' without scheme tag\n", orEmpty(type->description));
  link();
  endLog();
  return 1;
}

}  // namespace prismel
