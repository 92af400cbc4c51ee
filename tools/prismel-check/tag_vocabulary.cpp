/*
 * Answers from one constant table whether an element or attribute name is known. Both questions
 * look the element up first, without regard to ASCII case; the attribute question then searches
 * that entry's word list, and accepts the numbered colour names where the entry allows them. An
 * unknown element therefore has no known attributes.
 */
#include "tools/prismel-check/tag_vocabulary.h"

namespace prismel_check {
namespace {

struct ElementWords {
    std::string_view element;
    std::string_view attributes;  // separated by blanks
    bool colorSlots = false;      // color0 .. colorf
};

// "include" and "scheme" stand both at file level and inside a scheme or type, with other
// attributes in each place; one entry each holds both sets.
const ElementWords Vocabulary[] = {
    {"Prismel", ""},
    {"define", "name value"},
    {"include", "name scheme"},
    {"scheme", "name value"},
    {"type", "name descr exts separator"},
    {"switch", "match type"},
    {"params", "backparse maxlinelen fullback brcolor brtype"},
    {"colors", "color col row useht"},
    {"load", "value"},
    {"regexp", "start end prior", true},
    {"block", "start end scheme prior", true},
    {"keywords", "matchcase color"},
    {"word", "name color"},
    {"symb", "name color"},
};

// Folds only A to Z, independent of the locale; other bytes must be equal as they stand.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const ElementWords* find(std::string_view element) {
    for (const ElementWords& words : Vocabulary) {
        if (sameName(words.element, element)) return &words;
    }
    return nullptr;
}

bool isColorSlot(std::string_view attribute) {
    // Exactly one hex digit must follow "color": "colorA" passes, while "color" and "color10" fail
    // on their length.
    if (attribute.size() != 6 || !sameName(attribute.substr(0, 5), "color")) return false;
    const char c = attribute[5];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool isKnownElement(std::string_view element) { return find(element) != nullptr; }

bool isKnownAttribute(std::string_view element, std::string_view attribute) {
    const ElementWords* words = find(element);
    if (words == nullptr) return false;
    if (words->colorSlots && isColorSlot(attribute)) return true;
    std::string_view rest = words->attributes;
    while (!rest.empty()) {
        // For "name value" the first blank is at 4, so "name" is compared and "value" remains. The
        // next search finds no blank, so the whole rest is compared and the loop ends. Words need
        // exactly one blank between them, or an empty word would match an empty attribute.
        const size_t blank = rest.find(' ');
        if (sameName(rest.substr(0, blank), attribute)) return true;
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    return false;
}

}  // namespace prismel_check
