// The file name a document's editor tells the plug-in, which chooses the type by it and by the
// first line, as it does for kestrel cat. The name comes from the document's URI. Where no type
// but the catch-all "default" fits that name (an untitled buffer, a script without extension),
// the client's languageId chooses the type when the colour set has one by that name or an alias
// that editors use (kestrel cat -l does the same: it tells a name the type's pattern fits); the
// first line still chooses among the type's switches.
#ifndef KESTREL_LSP_FILE_TYPE_CHOICE_H
#define KESTREL_LSP_FILE_TYPE_CHOICE_H

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/colorset_types.h"

namespace kestrel::lsp {

// The path of a file: URI, percent escapes decoded; for another scheme the last part of it.
std::string pathOfUri(std::string_view uri);

class FileTypeChoice {
public:
    explicit FileTypeChoice(std::vector<FileTypeInfo> types);
    ~FileTypeChoice();  // in the .cpp, where <regex> is compiled (see there)
    FileTypeChoice(const FileTypeChoice&) = delete;
    FileTypeChoice& operator=(const FileTypeChoice&) = delete;

    // The name to tell the plug-in for a document.
    std::string pluginFileName(std::string_view uri, std::string_view languageId) const;

private:
    struct NamedPattern {
        std::string name;
        std::string pattern;  // as written in the colour set
        std::regex compiled;
        bool usable = false;  // the pattern compiled
    };
    bool nameFitsAType(const std::string& path) const;

    std::vector<NamedPattern> types_;
};

}  // namespace kestrel::lsp

#endif
