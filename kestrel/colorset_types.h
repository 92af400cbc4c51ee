// The file types a colour set declares, read by kestrel itself: the plug-in offers no way to
// list them or to choose one by name, but it chooses by file name, so a type can be asked for
// by telling the plug-in a name that the type's pattern fits.
#ifndef KESTREL_COLORSET_TYPES_H
#define KESTREL_COLORSET_TYPES_H

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct FileTypeInfo {
    std::string name;
    std::string description;
    std::string pattern;  // the "exts" attribute as written: /regular expression/flags
};

// The "type" elements of the colour set at path and of the files it includes, in load order.
// A file that cannot be read adds nothing.
std::vector<FileTypeInfo> readFileTypes(const std::string& path);

// A file name that the pattern fits ("x.c" for /\.[ch]$/): each group's first alternative, each
// class's first member, optional items left out.
std::string sampleFileName(std::string_view pattern);

}  // namespace kestrel

#endif
