// A description file and a text, loaded and highlighted from end to end: the colour set read
// from the input, every type loaded, and the text parsed with each type, once through the
// per-byte rule index and once with the full rule walk. Both must give the same regions.
//
// Input: the description file, then a line "%%", then the text (a built-in sample text when the
// separator is missing).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/file_type.h"
#include "prismel/engine/line_parser.h"
#include "prismel/engine/region_table.h"

namespace {

struct Text {
    std::vector<std::string> lines;
};

int getLine(void *context, int line, const char **text, int *length) {
    const Text &t = *static_cast<const Text *>(context);
    if (line < 0 || line >= static_cast<int>(t.lines.size())) return 0;
    *text = t.lines[line].data();
    *length = static_cast<int>(t.lines[line].size());
    return 1;
}

std::vector<std::string> splitLines(const std::string &s) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= s.size() && lines.size() < 200) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos) nl = s.size();
        lines.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

// The regions of every line of the window, as text.
std::string regionsOf(const prismel::FileType *type, const Text &text, int indexing) {
    prismel::LineParser parser;
    parser.createRegionTable(static_cast<int>(text.lines.size()));
    parser.setLineSource(getLine, const_cast<Text *>(&text));
    parser.setRuleIndexing(indexing);
    parser.bindType(type);
    int n = static_cast<int>(text.lines.size());
    parser.parseWindow(0, 0, n, n);
    std::string out;
    for (int slot = 0; slot < parser.regions->lineCount; ++slot) {
        for (const prismel::Region *r = parser.regions->regions(slot); r; r = r->next) {
            char b[64];
            std::snprintf(b, sizeof b, "%d:%d-%d=%x ", slot, r->start, r->end, static_cast<unsigned>(r->color));
            out += b;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    std::string description = input, sample = "int main() { /* x */ return \"s\\n\" 0x1F; }\n# a\n";
    size_t sep = input.find("\n%%\n");
    if (sep != std::string::npos) {
        description = input.substr(0, sep);
        sample = input.substr(sep + 4);
    }
    static const std::string path = "/tmp/fuzz-pipeline-" + std::to_string(getpid()) + ".hrc";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(description.data(), 1, description.size(), f);
    std::fclose(f);

    Text text{splitLines(sample)};
    prismel::ColorSet set(path.c_str(), nullptr);
    for (prismel::FileType *t = set.nextType(nullptr); t; t = set.nextType(t)) {
        set.loadType(t);
        if (regionsOf(t, text, 1) != regionsOf(t, text, 0)) __builtin_trap();
    }
    return 0;
}
