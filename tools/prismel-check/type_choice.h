// Which type the plug-in would choose for a file, told by its name and first line. kestrel asks
// this through "prismel-check --which-type": a host cannot ask the plug-in itself, and the
// choice is made by the plug-in's own code, linked in here, so the two never disagree.
#pragma once

#include <string>
#include <vector>

namespace prismel_check {

struct TypeQuestion {
    std::string fileName;
    std::string firstLine;
};

// For each question one line, "NAME<TAB>DESCRIPTION" of the chosen type, or "-" when no type
// fits. Empty when the colour set does not load.
std::vector<std::string> chooseTypes(const std::string& colorSet,
                                     const std::vector<TypeQuestion>& questions);

}  // namespace prismel_check
