// The in-memory colour set: file types, schemes with rules and keyword tables, colour defines,
// read from colorset.hrc and the description files it includes or its types load.
#pragma once

#include <cstdint>
#include <cstdio>

#include "prismel/colorset/color_define.h"
#include "prismel/colorset/color_value.h"
#include "prismel/colorset/file_type.h"
#include "prismel/colorset/keyword_table.h"
#include "prismel/colorset/name_index.h"
#include "prismel/colorset/scheme.h"

namespace prismel {

class MarkupElement;

// Told of every load-log message with the place it is about, for tools that point a writer at
// the mistake; the plug-in passes none. file: the main file's path or an included file's name
// as written; line: from 1, 0 when no element is to blame.
class LoadLogObserver {
 public:
  virtual ~LoadLogObserver() = default;
  virtual void onLoadMessage(const char* file, int line, const char* message) = 0;
};

// Files being read at once (main or load file plus nested includes); deeper includes are refused.
constexpr int MaxIncludeDepth = 16;
// Longest resolved path of an included or loaded file.
constexpr int MaxPathLength = 511;
// Work of one load (the constructor's, or one loadType): files read and their bytes, the markup
// nodes made of them, and the elements read from those (file-level elements, the children of
// schemes, keyword words). Includes that fan out (files that include the next several times)
// would otherwise read exponentially many; past any bound the load reads nothing more and says so
// in the load log. A node costs about a hundred bytes and a file's bytes are kept once, so what
// one load holds stays within a few hundred megabytes whatever the files hold.
constexpr int MaxLoadFiles = 256;
constexpr int MaxLoadElements = 1 << 20;
constexpr long MaxLoadBytes = 32L << 20;
constexpr long MaxLoadNodes = 2L * MaxLoadElements;

struct LoadWork {
  int32_t filesRead = 0;
  int32_t elementsRead = 0;
  long bytesRead = 0;
  long nodesMade = 0;
  int32_t boundHit = 0;  // 1 once the load stopped at a bound
};

class ColorSet {
 public:
  Scheme* schemes = nullptr;          // owned list, ends with an empty scheme
  FileType* types = nullptr;          // owned list, ends with an empty type
  MarkupElement* root = nullptr;      // the "Prismel" element of document; borrowed
  MarkupElement* document = nullptr;  // the parsed main file; owned for the set's life
  std::FILE* log = nullptr;           // open only during a logging run
  ColorDefine* defines = nullptr;     // owned list, ends with an empty define
  ColorDefine* defineTail = nullptr;  // the empty define the next "define" fills
  int32_t loaded = 0;                 // 1 when the main file was read and its root found
  char* path = nullptr;               // owned: the main file
  const char* currentFile = nullptr;  // borrowed: the file name messages show
  char* logPath = nullptr;            // owned or null: no log

  // Beyond the fields above, for the set's own bookkeeping and its readers:
  // Number of completed link runs. Anything derived from linked schemes (an engine's per-scheme
  // lookup aids, say) is stale once this changes, because every run may repoint rules.
  int32_t linkCount = 0;
  // What the last load (the constructor's or loadType's) read.
  LoadWork loadWork;

  // Reads path (and what it includes) at once; logPath null means no load log. The observer,
  // when given, must outlive the set.
  ColorSet(const char* path, const char* logPath, LoadLogObserver* observer = nullptr);
  // Frees everything the set created; nothing borrowed, no settings record.
  ~ColorSet();
  ColorSet(const ColorSet&) = delete;
  ColorSet& operator=(const ColorSet&) = delete;

  // 1 when the main file was usable.
  int isLoaded() const;
  // The type after t (the first for null); null after the last type and in an empty set.
  FileType* nextType(FileType* t) const;
  // Reads the type's "scheme" and "load" children once and links again. 0 for null, else 1.
  int loadType(FileType* t);

  // Value of a colour expression ("X", "X+Y", "X/Y", "+Y", "/Y"); 0 for null.
  ColorValue parseColor(const char* text);
  // parseColor of an element's attribute; 0 when it is absent.
  ColorValue colorAttribute(MarkupElement* element, const char* attribute);
  // Value of one define name or number literal; 0 with a log message when it is neither.
  ColorValue lookupColor(const char* text);

  // Resolves scheme names into pointers and flattens included keyword tables. Returns 1.
  int link();

 private:
  // Documents of included files that contributed a type: their elements stay borrowed.
  struct KeptDocument {
    MarkupElement* document;
    KeptDocument* next;
  };
  KeptDocument* keptDocuments = nullptr;

  // Where the element being read stands, for the observer: an interned file name and a line.
  struct SourceName {
    char* text;
    SourceName* next;
  };
  LoadLogObserver* observer = nullptr;
  SourceName* sourceNames = nullptr;
  const char* sourceFile = nullptr;
  int32_t sourceLine = 0;
  const char* internSourceName(const char* name);
  void readingElement(const MarkupElement* element);
  // Lookups by name: the first scheme and the first define of each name, with their load order.
  NameIndex<Scheme> schemeIndex;
  NameIndex<ColorDefine> defineIndex;
  int schemesIndexed = 0;
  int definesIndexed = 0;

  // Resolved paths of the files being read right now, outermost first.
  char openFiles[MaxIncludeDepth][MaxPathLength + 1] = {};
  int openDepth = 0;

  int load(const char* bytes, long length);
  // Counts one more file or element of the load in progress; 0, with one log message per load,
  // once past its bound.
  int countLoadFile();
  int countLoadElement();
  void logLoadBound();
  // The bytes of a file the load may still read.
  long loadBytesLeft() const { return MaxLoadBytes - loadWork.bytesRead; }
  // Parses a file's bytes into a new document within the nodes the load has left; counts its bytes
  // and nodes. Null, with the bound's message, when the file does not fit.
  MarkupElement* parseCounted(const char* bytes, long length);
  int readElements(MarkupElement* first, Scheme** schemeTail, FileType** typeTail);
  void readDefine(MarkupElement* element);
  int readType(MarkupElement* element, FileType* type);
  // Reads an included or loaded file (name as written, resolved against the main file's
  // directory) in place; typeTail null ignores its types. Writes "cannot include file" when it
  // cannot be opened, or when it is too deep or already being read.
  void readReferencedFile(const char* name, Scheme** schemeTail, FileType** typeTail);
  int readScheme(MarkupElement* element, Scheme* scheme);
  int readRegexpRule(MarkupElement* element, SchemeRule* rule);
  int readBlockRule(MarkupElement* element, SchemeRule* rule);
  void readKeywords(MarkupElement* element, Scheme* scheme);
  void readRuleColors(MarkupElement* element, SchemeRule* rule);
  Regexp* compileRulePattern(const char* pattern, int anchored);
  Scheme* findScheme(const char* name, const Scheme* before) const;
  void freeLists();

  // Load log: each does nothing without a log path.
  void beginLog(const char* banner, int fresh);
  void logMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void endLog();
};

}  // namespace prismel
