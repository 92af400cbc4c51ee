// Choosing the name told to the plug-in (see file_type_choice.h).
// GCC 12 at -O1 (the asan preset) warns of an uninitialised std::function inside <regex>'s own
// automaton; the warning is a known false positive of that header, and this is the file that
// compiles it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "kestrel/lsp/file_type_choice.h"

#include <array>
#include <utility>

namespace kestrel::lsp {
namespace {

// The type every name fits; a name that fits only it does not decide.
constexpr std::string_view kCatchAll = "default";

// Language identifiers of LSP clients (VS Code's, and Neovim's file types) whose name differs
// from the colour set's type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kAliases{{
    {"shellscript", "shell"},
    {"sh", "shell"},
    {"bash", "shell"},
    {"zsh", "shell"},
    {"make", "makefile"},
    {"xml", "markup"},
    {"jsonc", "json"},
    {"conf", "ini"},
    {"dosini", "ini"},
    {"javascriptreact", "jsx"},
    {"typescriptreact", "tsx"},
    {"objective-c", "objc"},
    {"objective-cpp", "objcpp"},
    {"cs", "csharp"},
    {"proto", "protobuf"},
    {"ps1", "powershell"},
    {"bat", "batch"},
    {"dosbatch", "batch"},
    {"tex", "latex"},
    {"plaintex", "latex"},
    {"plaintext", "default"},
    {"text", "default"},
}};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "/body/flags" as the colour set writes a pattern; "i" in the flags ignores case.
std::regex compilePattern(const std::string& pattern) {
    size_t close = pattern.rfind('/');
    if (pattern.size() < 2 || pattern[0] != '/' || close == 0) throw std::regex_error({});
    auto flags = std::regex::ECMAScript | std::regex::optimize;
    if (pattern.find('i', close) != std::string::npos) flags |= std::regex::icase;
    return std::regex(pattern.substr(1, close - 1), flags);
}

}  // namespace

std::string pathOfUri(std::string_view uri) {
    constexpr std::string_view kFile = "file://";
    if (uri.substr(0, kFile.size()) == kFile) {
        std::string_view rest = uri.substr(kFile.size());
        // file://host/path: the path starts at the first slash after the host.
        size_t slash = rest.find('/');
        return percentDecoded(slash == std::string_view::npos ? rest : rest.substr(slash));
    }
    size_t last = uri.find_last_of("/:");
    return percentDecoded(last == std::string_view::npos ? uri : uri.substr(last + 1));
}

FileTypeChoice::FileTypeChoice(std::vector<FileTypeInfo> types) {
    for (FileTypeInfo& type : types) {
        NamedPattern named{std::move(type.name), std::move(type.pattern), {}, false};
        try {
            named.compiled = compilePattern(named.pattern);
            named.usable = true;
        } catch (const std::regex_error&) {
            // A pattern written in a form this reader does not take: the type is still chosen
            // by languageId, never by its name here.
        }
        types_.push_back(std::move(named));
    }
}

FileTypeChoice::~FileTypeChoice() = default;

bool FileTypeChoice::nameFitsAType(const std::string& path) const {
    for (const NamedPattern& type : types_) {
        if (!type.usable || type.name == kCatchAll) continue;
        try {
            if (std::regex_search(path, type.compiled)) return true;
        } catch (const std::regex_error&) {
            // A search that is too deep for std::regex: that type does not decide.
        }
    }
    return false;
}

std::string FileTypeChoice::pluginFileName(std::string_view uri,
                                           std::string_view languageId) const {
    std::string path = pathOfUri(uri);
    if (languageId.empty() || nameFitsAType(path)) return path;
    std::string_view wanted = languageId;
    for (auto [alias, type] : kAliases) {
        if (alias == languageId) wanted = type;
    }
    for (const NamedPattern& type : types_) {
        if (type.name == wanted) return sampleFileName(type.pattern);
    }
    return path;
}

}  // namespace kestrel::lsp
