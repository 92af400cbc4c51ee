// Which type the plug-in would choose (see type_choice.h).
#include "tools/prismel-check/type_choice.h"

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/file_type.h"
#include "prismel/markup/markup_element.h"
#include "prismel/shell/choose_type.h"

namespace prismel_check {
namespace {

// std::string must not be built from a null pointer; an absent value becomes an empty field, so
// the tabs around it keep their places.
std::string orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

std::vector<std::string> chooseTypes(const std::string& colorSet,
                                     const std::vector<TypeQuestion>& questions) {
    std::vector<std::string> answers;
    prismel::ColorSet set(colorSet.c_str(), nullptr);
    if (!set.isLoaded()) return answers;
    for (const TypeQuestion& q : questions) {
        // The first line is passed with its length, so a NUL byte in it does not cut it short
        // here; the file name ends at its first NUL.
        prismel::FileType* type = prismel::chooseType(&set, q.fileName.c_str(), q.firstLine.data(),
                                                      static_cast<int>(q.firstLine.size()));
        if (type == nullptr) {
            // The placeholder keeps answers in step with questions: if only the second of three
            // fits no type, answers[1] is "-" and the third answer stays at index 2.
            answers.emplace_back("-");
            continue;
        }
        answers.push_back(orEmpty(type->name) + "\t" + orEmpty(type->description));
    }
    return answers;
}

std::vector<std::string> listTypes(const std::string& colorSet) {
    std::vector<std::string> lines;
    prismel::ColorSet set(colorSet.c_str(), nullptr);
    if (!set.isLoaded()) return lines;
    // Null starts the walk and null ends it. A set that loads but holds no type gives an empty
    // list too, just as a failed load does.
    for (prismel::FileType* type = set.nextType(nullptr); type != nullptr;
         type = set.nextType(type)) {
        const char* pattern =
            type->element != nullptr ? type->element->getAttribute("exts") : nullptr;
        lines.push_back(orEmpty(type->name) + "\t" + orEmpty(type->description) + "\t" +
                        orEmpty(pattern));
    }
    return lines;
}

}  // namespace prismel_check
