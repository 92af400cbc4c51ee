// One entry per editor in which a file type was chosen: it binds the host's editor id to the type,
// its settings and a parser whose block cache survives from one refresh to the next. The entries
// form a circular ring with a sentinel, in creation order.
#pragma once

#include "prismel/host.h"
#include "prismel/shell/resume_lines.h"

namespace prismel {

class LineParser;
class RegionTable;
class FileType;
class TypeSettings;

struct EditorEntry {
  HostWord editorId;       // -1 in the sentinel
  FileType* type;          // borrowed from the colour set; null in the sentinel
  TypeSettings* settings;  // borrowed: the type's record
  LineParser* parser;      // owned; null in the sentinel
  RegionTable* regions;    // the parser's table (owned by the parser)
  EditorEntry* next;
  EditorEntry* prev;
  int lastTopLine;     // topLine at the previous refresh
  int lineLengthCap;   // longest line this entry's parser is given (from its own type)
  int parsedEnd;       // first line the last refresh did not parse (the text may end above)
  int trimmedBefore;   // cached blocks that ended before this line may have been dropped
  ResumeLines resume;  // the lines above where the last parse ended, as it read them
};

// Region tables cover this many lines from the window's top.
constexpr int RegionTableLines = 100;

// A sentinel whose links point to itself.
EditorEntry* createRing();
// Destroys every entry of the ring, then the sentinel.
void destroyRing(EditorEntry* sentinel);

// The first entry with that id, or null.
EditorEntry* findEntry(EditorEntry* sentinel, HostWord editorId);
// 1 when an entry was found, unlinked and destroyed, else 0.
int removeEntry(EditorEntry* sentinel, HostWord editorId);
// A new entry linked at the end of the ring, with no type and lastTopLine 0.
EditorEntry* addEntry(EditorEntry* sentinel, HostWord editorId);
// Destroys the entry's parser (with its region table and block states) and the entry.
void destroyEntry(EditorEntry* entry);

// Has the colour set read the type, then adds an entry for the editor with a parser bound to the
// type, its region table and the host line source.
EditorEntry* createEntry(EditorEntry* sentinel, HostWord editorId, FileType* type);

}  // namespace prismel
