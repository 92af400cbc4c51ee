// LineState, the optional export: the parse state at the start of a line, as bytes a host can
// compare. A host that parses one text in several pieces at once (each piece in its own instance
// of the module, starting from a guess) learns from it where a guessed parse has come to agree
// with the real one: from a line whose states are equal on, both parses colour every line alike.
//
// The state is the chain of blocks open at the line start, outermost first. Each block is named
// by what decides the colours of the lines after it: its rule (which holds the end pattern and
// the end match's colours), its inner scheme, its colour, and the start match with the start
// line, which the end pattern's back-references read. Rules and schemes are named by their place
// in the colour set and by their names and source lines, never by address, so that two instances
// that loaded the same colour set give the same bytes.
#include <cstring>

#include "prismel/colorset/color_set.h"
#include "prismel/engine/block_state.h"
#include "prismel/engine/line_parser.h"
#include "prismel/host.h"
#include "prismel/shell/editor_entry.h"
#include "prismel/shell/plugin_state.h"

using namespace prismel;

namespace {

// Appends bytes to the host's buffer as far as it reaches and counts them all, so that the
// result says how large a buffer the whole state needs.
struct StateWriter {
  char* buffer;
  HostWord capacity;
  HostWord size;

  void bytes(const void* data, HostWord count) {
    if (count <= 0) return;
    if (buffer && size < capacity) {
      const HostWord room = capacity - size;
      std::memcpy(buffer + size, data, static_cast<size_t>(count < room ? count : room));
    }
    size += count;
  }
  void number(int32_t value) { bytes(&value, sizeof value); }
  void text(const char* value) {
    const HostWord length = value ? static_cast<HostWord>(std::strlen(value)) : 0;
    number(static_cast<int32_t>(length));
    bytes(value, length);
  }
};

// The places of the rule and of the scheme in the colour set's lists; -1 when absent.
void findPlaces(const ColorSet* colorSet, const SchemeRule* rule, const Scheme* scheme,
                int32_t* rulePlace, int32_t* schemePlace) {
  *rulePlace = -1;
  *schemePlace = -1;
  int32_t schemes = 0;
  int32_t rules = 0;
  for (const Scheme* s = colorSet ? colorSet->schemes : nullptr; s; s = s->next, ++schemes) {
    if (s == scheme) *schemePlace = schemes;
    for (const SchemeRule* r = s->rules; r; r = r->next, ++rules)
      if (r == rule) *rulePlace = rules;
  }
}

void writeBlock(StateWriter& out, const ColorSet* colorSet, const BlockState& node) {
  int32_t rulePlace = 0;
  int32_t schemePlace = 0;
  findPlaces(colorSet, node.rule, node.scheme, &rulePlace, &schemePlace);
  out.number(rulePlace);
  out.number(node.rule ? node.rule->sourceLine : -1);
  out.text(node.rule ? node.rule->sourceFile : nullptr);
  out.number(schemePlace);
  out.text(node.scheme ? node.scheme->name : nullptr);
  out.number(node.color);
  out.number(node.startMatch.count);
  out.bytes(node.startMatch.starts, sizeof node.startMatch.starts);
  out.bytes(node.startMatch.ends, sizeof node.startMatch.ends);
  out.number(node.startText ? node.startLength : -1);
  if (node.startText) out.bytes(node.startText, node.startLength);
}

// Writes the blocks from the root's child down to node, outermost first.
void writeChain(StateWriter& out, const ColorSet* colorSet, const BlockState* node) {
  if (!node || !node->parent) return;
  writeChain(out, colorSet, node->parent);
  writeBlock(out, colorSet, *node);
}

// The entry of the editor behind editorHandle, asked of the host as a refresh asks.
EditorEntry* entryOf(void* editorHandle) {
  PluginState& state = pluginState;
  if (!state.editors || !editorHandle) return nullptr;
  void* const saved = state.editorHandle;
  state.editorHandle = editorHandle;
  EditorView view = {};
  hostControl(CmdGetView, &view);
  state.editorHandle = saved;
  return findEntry(state.editors, view.editorId);
}

}  // namespace

extern "C" {

PRISMEL_EXPORT int LineState(void* editorHandle, HostWord line, char* buffer, HostWord capacity) {
  EditorEntry* entry = entryOf(editorHandle);
  if (!entry || !entry->parser || !entry->type) return -1;
  if (line < entry->lastTopLine || line >= entry->parsedEnd) return -1;
  StateWriter out{buffer, capacity < 0 ? 0 : capacity, 0};
  out.text(entry->type->name);
  BlockState* previous = nullptr;
  const BlockState* innermost =
      findBlockState(entry->parser->root.firstChild, static_cast<int>(line), &previous);
  writeChain(out, pluginState.colorSet, innermost);
  return out.size > 0x7FFFFFFF ? -1 : static_cast<int>(out.size);
}

}  // extern "C"
