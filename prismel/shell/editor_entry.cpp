// The ring of editor entries and the making of an entry for a chosen type.
#include "prismel/shell/editor_entry.h"

#include "prismel/colorset/color_set.h"
#include "prismel/engine/line_parser.h"
#include "prismel/shell/line_source.h"
#include "prismel/shell/plugin_state.h"
#include "prismel/shell/type_settings.h"

namespace prismel {

namespace {

// The parser's line source: the host's line with its whole length; the parser cuts it at the
// entry's own cap (maxLineLength) and knows then that the line goes on.
int entryLine(void* context, int line, const char** text, int* length) {
  if (!readHostLine(line, LongestLine + 1, text, length)) return 0;
  static_cast<EditorEntry*>(context)->resume.note(line, *text, *length);
  return 1;
}

EditorEntry* newEntry(HostWord editorId) {
  auto* entry = new EditorEntry{};
  entry->editorId = editorId;
  entry->next = entry->prev = entry;
  return entry;
}

}  // namespace

EditorEntry* createRing() { return newEntry(-1); }

void destroyRing(EditorEntry* sentinel) {
  if (!sentinel) return;
  for (EditorEntry* entry = sentinel->next; entry != sentinel;) {
    EditorEntry* next = entry->next;
    destroyEntry(entry);
    entry = next;
  }
  delete sentinel;
}

EditorEntry* findEntry(EditorEntry* sentinel, HostWord editorId) {
  if (!sentinel) return nullptr;
  for (EditorEntry* entry = sentinel->next; entry != sentinel; entry = entry->next)
    if (entry->editorId == editorId) return entry;
  return nullptr;
}

int removeEntry(EditorEntry* sentinel, HostWord editorId) {
  EditorEntry* entry = findEntry(sentinel, editorId);
  if (!entry) return 0;
  entry->prev->next = entry->next;
  entry->next->prev = entry->prev;
  destroyEntry(entry);
  return 1;
}

EditorEntry* addEntry(EditorEntry* sentinel, HostWord editorId) {
  EditorEntry* entry = newEntry(editorId);
  entry->prev = sentinel->prev;
  entry->next = sentinel;
  sentinel->prev->next = entry;
  sentinel->prev = entry;
  return entry;
}

void destroyEntry(EditorEntry* entry) {
  delete entry->parser;
  delete entry;
}

EditorEntry* createEntry(EditorEntry* sentinel, HostWord editorId, FileType* type) {
  pluginState.colorSet->loadType(type);
  EditorEntry* entry = addEntry(sentinel, editorId);
  entry->parser = new LineParser();
  entry->regions = entry->parser->createRegionTable(RegionTableLines);
  entry->parser->setLineSource(&entryLine, entry);
  entry->parser->bindType(type);
  // Loading another type relinks the colour set; the parser rebuilds its rule indexes then.
  entry->parser->setLinkCounter(&pluginState.colorSet->linkCount);
  entry->type = type;
  // Every type gets its record at start-up; the defaults stand in should one be missing.
  entry->settings = type->settings ? type->settings : &pluginState.defaults;
  entry->lineLengthCap = lineLengthCap(entry->settings->maxlinelen);
  entry->parser->maxLineLength = entry->lineLengthCap;
  return entry;
}

}  // namespace prismel
