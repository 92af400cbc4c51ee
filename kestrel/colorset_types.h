// The file types a colour set declares, as prismel-check lists them (the loader reads the
// description files, kestrel does not): the plug-in offers no way to list them or to choose one
// by name, but it chooses by file name, so a type can be asked for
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

// The types of the colour set at path and of the files it includes, in load order; none when
// the set does not load or prismel-check is not beside kestrel.
std::vector<FileTypeInfo> readFileTypes(const std::string& path);

// A file name that the pattern fits ("x.c" for /\.[ch]$/): each group's first alternative, each
// class's first member, optional items left out.
std::string sampleFileName(std::string_view pattern);

}  // namespace kestrel

#endif
