// Reading the type settings from the type elements of the colour set.
#include "prismel/shell/type_settings.h"

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/names.h"
#include "prismel/markup/markup_element.h"

namespace prismel {

// Gives each file type of a colour set its own settings record, in two passes. The first pass
// looks for the type named "default" and reads it into the shared defaults; the second builds a
// record for every type from those defaults. Each record starts as a copy, and the element's
// attributes and children are laid over it. A type's settings pointer owns its record until it is
// rebuilt or freed.
int lineLengthCap(int32_t maxlinelen) {
  if (maxlinelen < 1) return 8000;
  return maxlinelen > LongestLine ? LongestLine : maxlinelen;
}

TypeSettings* settingsOf(FileType* type) { return type ? type->settings : nullptr; }

namespace {

// A number that does not read leaves the field as it was.
void readNumber(const MarkupElement* element, const char* name, int32_t* field) {
  int value = 0;
  if (element->getIntAttribute(name, &value)) *field = value;
}

void readParams(ColorSet* colorSet, MarkupElement* params, TypeSettings* s,
                const TypeSettings& defaults) {
  readNumber(params, "backparse", &s->backparse);
  readNumber(params, "maxlinelen", &s->maxlinelen);
  if (s->maxlinelen == 0) s->maxlinelen = 8000;
  // Only presence counts: fullback="0" also gives 1, and a params element without it clears an
  // inherited 1.
  s->fullback = params->getAttribute("fullback") ? 1 : 0;
  s->brcolor = colorSet->colorAttribute(params, "brcolor");
  // A colour of 0 counts as not given, so a type cannot use it to cancel a nonzero default.
  if (s->brcolor == 0) s->brcolor = defaults.brcolor;
  const char* brtype = params->getAttribute("brtype");
  if (!brtype) {
    // Without the attribute all four kinds are on, 1 + 2 + 4 + 8, whatever the defaults hold.
    s->brtype = 15;
    return;
  }
  // Inherited kinds are dropped before summing: "({" gives 1 + 4 = 5, an empty value 0.
  s->brtype = 0;
  for (const char* c = brtype; *c; ++c) {
    switch (*c) {
      case '(': s->brtype += 1; break;
      case '[': s->brtype += 2; break;
      case '{': s->brtype += 4; break;
      case '<': s->brtype += 8; break;
      default: break;
    }
  }
}

void readColors(ColorSet* colorSet, MarkupElement* colors, TypeSettings* s,
                const TypeSettings& defaults) {
  // This only switches useht on; an inherited 1 stays when the attribute is missing.
  if (colors->getAttribute("useht")) s->useht = 1;
  s->color = colorSet->colorAttribute(colors, "color");
  if (s->color == 0) s->color = defaults.color;
  s->col = colorSet->colorAttribute(colors, "col");
  if (s->col == 0) s->col = defaults.col;
  s->row = colorSet->colorAttribute(colors, "row");
  if (s->row == 0) s->row = defaults.row;
}

}  // namespace

void readTypeSettings(ColorSet* colorSet, FileType* type, const TypeSettings& defaults) {
  auto* s = new TypeSettings(defaults);
  delete settingsOf(type);
  type->settings = s;
  MarkupElement* element = type->element;
  if (!element) return;
  s->separator = element->getAttribute("separator") ? 1 : 0;
  for (MarkupElement* child = element->getFirstChild(); child; child = child->getNext()) {
    if (nameEquals(child->name, "params"))
      readParams(colorSet, child, s, defaults);
    else if (nameEquals(child->name, "colors"))
      readColors(colorSet, child, s, defaults);
  }
}

int readAllTypeSettings(ColorSet* colorSet, TypeSettings* defaults) {
  *defaults = StartingSettings;
  if (!colorSet) return 0;
  for (FileType* type = colorSet->nextType(nullptr); type; type = colorSet->nextType(type)) {
    if (nameEquals(type->name, "default")) {
      readTypeSettings(colorSet, type, *defaults);
      *defaults = *settingsOf(type);
      break;
    }
  }
  // The default type comes round again and is rebuilt over values that already include its own.
  for (FileType* type = colorSet->nextType(nullptr); type; type = colorSet->nextType(type))
    readTypeSettings(colorSet, type, *defaults);
  return 1;
}

void freeAllTypeSettings(ColorSet* colorSet) {
  if (!colorSet) return;
  for (FileType* type = colorSet->nextType(nullptr); type; type = colorSet->nextType(type)) {
    delete settingsOf(type);
    // After this settingsOf returns null, and a second call deletes nothing.
    type->settings = nullptr;
  }
}

}  // namespace prismel
