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

// The types the colour set declares, in load order, one line each: "NAME<TAB>DESCRIPTION<TAB>
// PATTERN" (the "exts" attribute as written). kestrel's --list-languages and -l read these, so
// that only the loader reads description files. Empty when the colour set does not load.
std::vector<std::string> listTypes(const std::string& colorSet);

}  // namespace prismel_check
