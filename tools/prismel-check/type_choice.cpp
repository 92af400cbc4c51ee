// Which type the plug-in would choose (see type_choice.h).
#include "tools/prismel-check/type_choice.h"

#include "prismel/colorset/color_set.h"
#include "prismel/shell/choose_type.h"

namespace prismel_check {

std::vector<std::string> chooseTypes(const std::string& colorSet,
                                     const std::vector<TypeQuestion>& questions) {
    std::vector<std::string> answers;
    prismel::ColorSet set(colorSet.c_str(), nullptr);
    if (!set.isLoaded()) return answers;
    for (const TypeQuestion& q : questions) {
        prismel::FileType* type = prismel::chooseType(&set, q.fileName.c_str(), q.firstLine.data(),
                                                      static_cast<int>(q.firstLine.size()));
        if (type == nullptr) {
            answers.emplace_back("-");
            continue;
        }
        std::string name = type->name != nullptr ? type->name : "";
        std::string description = type->description != nullptr ? type->description : "";
        answers.push_back(name + "\t" + description);
    }
    return answers;
}

}  // namespace prismel_check
