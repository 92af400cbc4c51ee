/*
 * Reads a PRISMEL description file and the files it refers to, and collects what looks wrong in
 * their elements. run starts readFile on the main file; readFile parses one file, hands its
 * elements in document order to an ElementChecker made for that file, then calls itself for the
 * files the elements named. On the way it fills two lists that outlast the reading: where schemes
 * are defined and why patterns failed to compile. explain searches these to add a reason to a
 * loader message, so it has answers only after run.
 */
#include "tools/prismel-check/description_lint.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/description_file.h"
#include "prismel/markup/markup_element.h"
#include "prismel/regexp/pattern_check.h"
#include "prismel/regexp/regexp.h"
#include "tools/prismel-check/pattern_traps.h"
#include "tools/prismel-check/tag_vocabulary.h"

namespace prismel_check {
namespace {

using prismel::MarkupElement;

// Ignores case for ASCII letters only, whatever the locale. Null compares unequal, so the result
// of getAttribute can be passed in unchecked.
bool sameName(const char* a, std::string_view b) {
    if (a == nullptr) return false;
    std::string_view x(a);
    return x.size() == b.size() && std::equal(x.begin(), x.end(), b.begin(), [](char p, char q) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(p) == lower(q);
           });
}

// Processing instructions and declarations ("<?xml", "<!DOCTYPE") are not elements.
bool isDeclaration(const char* name) { return name[0] == '?' || name[0] == '!'; }

// "<x/>" reads as an element named "x/" or one with a last attribute "/".
bool isSelfClosed(const MarkupElement& e) {
    std::string_view name(e.name);
    if (name.ends_with('/')) return true;
    if (e.attributeCount == 0) return false;
    std::string_view last(e.attributes[e.attributeCount - 1].name);
    return last == "/" || last.ends_with('/');
}

// Undoes the reading of "<x/>" as an element named "x/", so that the vocabulary is asked about
// "x". A name of just "/" becomes empty, which check passes over.
std::string plainName(const MarkupElement& e) {
    std::string name(e.name);
    if (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

// Texts a block start is tried on: an empty match on any of them would open the block again at
// the same column.
const char* const EmptyProbes[] = {"", " ", "x", "0", "\t", "a b", "#", "\"", "<", "/"};

// A pattern as messages show it (the loader's log cuts it the same way).
std::string shown(const char* pattern) {
    return std::string(pattern, prismel::shownPatternLength(pattern)) +
           prismel::shownPatternTail(pattern);
}

// Tries the pattern at the start of each probe and looks for a match that ends where it began.
// "x*" does so on the very first probe, the empty text; "x+" matches only "x", from 0 to 1, and is
// not reported. False means only that no probe showed an empty match.
bool matchesEmpty(prismel::Regexp& start) {
    for (const char* probe : EmptyProbes) {
        prismel::MatchRecord record{};
        const char* end = probe + std::char_traits<char>::length(probe);
        if (start.matchFrom(probe, probe, end, &record, 1) && record.ends[0] == record.starts[0])
            return true;
    }
    return false;
}

bool isTrue(const char* value) { return sameName(value, "true"); }

// Folds the same letters as sameName, so that keys made with it can be compared with ==.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Checks the elements of one file, one call of check each. Only words_ carries over from element
// to element, and it holds pointers into the parsed tree, so the MarkupElement document must
// outlive the checker. The file name, findings and notes are held by reference and must outlive it
// too.
class ElementChecker {
public:
    ElementChecker(const std::string& file, FindingList& findings,
                   std::vector<PatternFaultNote>& notes)
        : file_(file), findings_(findings), notes_(notes) {}

    void check(const MarkupElement& e) {
        const std::string name = plainName(e);
        if (name.empty()) return;
        if (!isKnownElement(name)) {
            warn(e, "unknown element <" + name + ">; the loader ignores it");
            // The attributes of an unknown element are not judged, as there is no list to hold
            // them against.
            return;
        }
        for (int i = 0; i < e.attributeCount; ++i) {
            std::string_view attribute(e.attributes[i].name);
            // A slash at the end of an attribute's name belongs to the self-closing tag, as in
            // isSelfClosed, so it is not looked up.
            if (attribute == "/" || attribute.ends_with('/')) continue;
            if (!isKnownAttribute(name, attribute))
                warn(e, "unknown attribute '" + std::string(attribute) + "' of <" + name +
                            ">; the loader ignores it");
        }
        if (e.kind == MarkupElement::KindOpen && !isSelfClosed(e))
            warn(e, "<" + name + "> is never closed; what follows it is not its content");
        for (const char* attribute : {"start", "end", "exts", "match"})
            if (const char* text = e.getAttribute(attribute)) checkPatternText(e, text);
        if (sameName(e.name, "regexp") || sameName(e.name, "block")) checkRule(e, name);
        // The result is thrown away: the call is made for the note that compiled leaves when the
        // pattern fails, which explain later matches to the loader's message. The same goes for
        // switch below.
        if (sameName(e.name, "type")) compiled(e, e.getAttribute("exts"));
        if (sameName(e.name, "switch")) compiled(e, e.getAttribute("match"));
        if (sameName(e.name, "word") || sameName(e.name, "symb")) checkKeyword(e);
    }

private:
    // The two tests are independent and each returns an empty string when it has nothing to say,
    // so one pattern can get both warnings.
    void checkPatternText(const MarkupElement& e, const char* text) {
        if (std::string why = surprisingAlternation(text); !why.empty()) warn(e, why);
        if (std::string why = entityInPattern(text); !why.empty()) warn(e, why);
    }

    // A keyword listed twice in one table of a scheme: the second can never be met.
    void checkKeyword(const MarkupElement& e) {
        // The word's parent is its keyword group and the group's parent the scheme. Without both
        // there is no table to compare in, and an empty name is no keyword.
        const char* word = e.getAttribute("name");
        const MarkupElement* group = e.parent;
        if (word == nullptr || *word == '\0' || group == nullptr || group->parent == nullptr)
            return;
        // Groups of one scheme with the same matchcase share a table here, so a repeat in another
        // group is found as well. "If" and "IF" both get the key "if" and clash, unless their
        // groups set matchcase to true.
        const bool matchCase = isTrue(group->getAttribute("matchcase"));
        const std::string key = matchCase ? std::string(word) : lowered(word);
        for (const ListedWord& listed : words_) {
            if (listed.scheme == group->parent && listed.matchCase == matchCase &&
                listed.key == key) {
                warn(e, "keyword '" + std::string(word) +
                            "' is listed twice in this scheme (first at line " +
                            std::to_string(listed.line) + ")");
                // The repeat is not stored, so a third listing also points to the line of the
                // first.
                return;
            }
        }
        words_.push_back({group->parent, matchCase, key, e.line});
    }

    // A colour slot that no group fills paints nothing; for a regexp rule without end, group i
    // takes color(i-1), so that color0 of a pattern without groups is lost as well.
    void checkColorSlots(const MarkupElement& e, const prismel::Regexp& start,
                         const prismel::Regexp* end, bool hasEnd) {
        // groupCount includes the whole match as group 0, hence the minus one.
        const int startGroups = start.groupCount - 1;
        const int endGroups = end != nullptr ? end->groupCount - 1 : 0;
        // The slot is one hex digit, color0 to colorf: six characters and the terminator, which
        // fit in the eight bytes.
        for (int slot = 0; slot < 16; ++slot) {
            char attribute[8];
            std::snprintf(attribute, sizeof attribute, "color%x", slot);
            if (e.getAttribute(attribute) == nullptr) continue;
            // Without an end, slot n paints group n + 1. A pattern with two groups can use color0
            // and color1; color2 would need group 3 and is reported.
            if (!hasEnd) {
                if (slot == 0 && startGroups == 0) {
                    warn(e,
                         "color0 paints nothing: the pattern has no group and the rule no end "
                         "(write the part to paint as a group, /(...)/)");
                } else if (slot + 1 > startGroups) {
                    warn(e, std::string(attribute) + " paints group " + std::to_string(slot + 1) +
                                ", which the pattern does not have (it has " +
                                std::to_string(startGroups) +
                                "; without an end, group i takes color(i-1))");
                }
            } else if (slot > startGroups + endGroups) {
                // With an end, the slots count through the start's groups and on into the end's,
                // and color0 is never reported. For two groups in the start and one in the end,
                // slots 1 to 3 are filled and color4 gets the warning.
                warn(e, std::string(attribute) + " names no group: slots 1 to " +
                            std::to_string(startGroups) + " are the start's groups, the " +
                            std::to_string(endGroups) + " after them the end's");
            }
        }
    }

    void checkRule(const MarkupElement& e, const std::string& name) {
        const char* startText = e.getAttribute("start");
        const char* endText = e.getAttribute("end");
        // compiled returns null both for an attribute that is not there and for a pattern that
        // fails, so the code below also looks at endText to tell the two apart.
        auto start = compiled(e, startText);
        auto end = compiled(e, endText);
        if (start && name == "block" && matchesEmpty(*start))
            fault(e, "block start '" + shown(startText) +
                         "' can match the empty text: the block would open again at the same "
                         "column");
        // Skipped when there is an end that did not compile: its groups would count as none, and
        // slots that belong to them would be reported wrongly.
        if (start && (endText == nullptr || end))
            checkColorSlots(e, *start, end.get(), endText != nullptr);
        if (start) checkOwnReferences(e, *start, startText);
        if (end) {
            checkOwnReferences(e, *end, endText);
            // The 1 asks for references to the start's groups, written \y in the end pattern,
            // where checkOwnReferences passes 0 for the pattern's own. With one group in the
            // start, \y2 gives 2 > 1 and a warning. If the start failed to compile, its groups are
            // unknown and nothing is said.
            const int other = prismel::highestGroupReference(*end, 1);
            const int available = start ? start->groupCount - 1 : 0;
            if (start && other > available)
                warn(e, "'\\y" + std::to_string(other) + "' in '" + shown(endText) +
                            "' names a group the start pattern does not have (it has " +
                            std::to_string(available) + ")");
        }
    }

    void checkOwnReferences(const MarkupElement& e, const prismel::Regexp& re, const char* text) {
        const int own = prismel::highestGroupReference(re, 0);
        // A pattern with one group has a groupCount of 2, so \1 passes and \2 is reported.
        if (own > re.groupCount - 1)
            warn(e, "'\\" + std::to_string(own) + "' in '" + shown(text) +
                        "' names a group the pattern does not have (it has " +
                        std::to_string(re.groupCount - 1) + ")");
    }

    // The compiled pattern, or null (with a note on why, for the loader's message) when it fails.
    std::unique_ptr<prismel::Regexp> compiled(const MarkupElement& e, const char* text) {
        if (text == nullptr) return nullptr;
        auto re = std::make_unique<prismel::Regexp>(text);
        if (re->isValid()) return re;
        prismel::PatternFault fault;
        prismel::explainPatternFault(text, &fault);
        std::string why = fault.reason;
        // The column is added only when it is above 0; otherwise the reason stands alone.
        if (fault.column > 0) why += " at column " + std::to_string(fault.column);
        // The pattern is stored in its shortened form because explain looks for exactly that text
        // between quotes in the loader's message.
        notes_.push_back({file_, e.line, shown(text), why});
        return nullptr;
    }

    void warn(const MarkupElement& e, std::string text) {
        findings_.add({file_, e.line, std::move(text), true});
    }

    // Used for a block start that can match the empty text; the checker's other findings go
    // through warn.
    void fault(const MarkupElement& e, std::string text) {
        findings_.add({file_, e.line, std::move(text), false, true});
    }

    struct ListedWord {
        // Identifies the scheme by its node in the tree, so two schemes of the same name keep
        // separate tables.
        const MarkupElement* scheme;
        bool matchCase;
        std::string key;
        int line;
    };
    std::vector<ListedWord> words_;

    const std::string& file_;
    FindingList& findings_;
    std::vector<PatternFaultNote>& notes_;
};

}  // namespace

void DescriptionLint::run(const std::string& mainPath, FindingList& findings) {
    // Kept because names in every file, however deeply included, are resolved against the main
    // file and not against the file that holds them.
    mainPath_ = mainPath;
    readFile(mainPath, mainPath, findings);
}

void DescriptionLint::readFile(const std::string& resolved, const std::string& shownName,
                               FindingList& findings) {
    // The path is noted before the file is read, so files that include each other end the
    // recursion here. It also keeps a file included from two places from being reported twice. The
    // comparison is on the resolved path; shownName serves only for messages and notes.
    if (std::find(visited_.begin(), visited_.end(), resolved) != visited_.end()) return;
    visited_.push_back(resolved);
    char* raw = nullptr;
    long length = 0;
    // A file that cannot be read is the loader's message already.
    if (!prismel::readWholeFile(resolved.c_str(), &raw, &length)) return;
    // Takes over the buffer readWholeFile allocated, so each way out frees it. Being declared
    // before document, it is also destroyed after it.
    std::unique_ptr<char[]> bytes(raw);
    MarkupElement document;
    // Within the node bound of a load, as the loader reads it.
    document.parseBounded(bytes.get(), static_cast<int>(length), prismel::MaxLoadNodes, nullptr);

    ElementChecker checker(shownName, findings, notes_);
    std::vector<std::string> referenced;
    for (MarkupElement* e = document.getNext(); e != nullptr; e = e->getNextInOrder()) {
        // Text nodes carry no element to check, and the null test has to come before
        // isDeclaration, which reads the first character of the name.
        if (e->kind == MarkupElement::KindText || e->name == nullptr || isDeclaration(e->name))
            continue;
        checker.check(*e);
        // Only schemes at the top level or directly under Prismel are recorded. Names are stored
        // in lower case because explain lowers the name it looks for.
        if ((e->parent == nullptr || sameName(e->parent->name, "Prismel")) &&
            sameName(e->name, "scheme") && e->getAttribute("name") != nullptr)
            schemes_.push_back({lowered(e->getAttribute("name")), shownName, e->line});
        const char* file = nullptr;
        if (sameName(e->name, "include") || sameName(e->name, "include/"))
            file = e->getAttribute("name");
        if (sameName(e->name, "load") || sameName(e->name, "load/"))
            file = e->getAttribute("value");
        // Only collected here and read after the walk, so that this file's findings are added
        // before those of the files it refers to.
        if (file != nullptr) referenced.emplace_back(file);
    }
    for (const std::string& name : referenced) {
        char path[prismel::MaxPathLength + 1];
        // A name that cannot be resolved is passed over without a finding.
        if (prismel::resolveFileName(mainPath_.c_str(), name.c_str(), path, prismel::MaxPathLength))
            readFile(path, name, findings);
    }
}

// Returns the text to add to a loader message, or an empty string when nothing is known about it.
// file has to be written as readFile was given it in shownName, since notes are matched on that
// string.
std::string DescriptionLint::explain(const std::string& file, int line,
                                     const std::string& messageText) const {
    // "cannot include scheme 'X' into scheme 'Y'": say where X is, if anywhere.
    const std::string_view include = "cannot include scheme '";
    if (messageText.starts_with(include)) {
        // The prefix ends with the opening quote, so the search starts at the name: in "cannot
        // include scheme 'C' into scheme 'Y'" it stops at the quote after C and wanted is "c".
        // Without a closing quote, substr takes the rest of the message.
        const size_t end = messageText.find('\'', include.size());
        const std::string wanted =
            lowered(messageText.substr(include.size(), end - include.size()));
        // The first definition in reading order is the one named when several files define the
        // scheme.
        for (const SchemePlace& place : schemes_)
            if (place.name == wanted)
                return "it is defined at " + place.file + ":" + std::to_string(place.line) +
                       ", not before the including scheme: a scheme can include only the schemes "
                       "read before it";
        return "no scheme of that name is defined";
    }
    // File and line alone are not enough, as one element can hold a start and an end that both
    // fail. The quotes in the search keep the pattern ab from being found inside 'abc'.
    for (const PatternFaultNote& note : notes_) {
        if (note.file == file && note.line == line &&
            messageText.find("'" + note.pattern + "'") != std::string::npos)
            return note.explanation;
    }
    return {};
}

}  // namespace prismel_check
