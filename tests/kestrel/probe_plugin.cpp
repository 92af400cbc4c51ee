// A stand-in plug-in that paints by simple fixed rules, so that the host's side (paging, the
// editor-control commands, how later requests cover earlier ones, clearing) can be checked
// exactly, whatever the real plug-in's colour sets do.
//
// At every refresh it appends "top=T height=H width=W cursor=L:C name=N" to probe.log beside
// the module, then paints each line L of the window:
//   - some junk, then the clear request (startColumn -1);
//   - unless the line holds '!': columns 0 to length-1 with 0x02, then every digit with 0x0e,
//     and from a '~' to the window's right edge (leftColumn + windowWidth - 1) with 0x1f;
//   - the cursor column, when the cursor line is L, with 0x70.
// It also sends requests for lines outside the text, which the host must ignore. It answers 0
// (paints nothing) when there is no colorset.hrc beside it or the file name ends in ".none".
#include <cstdio>
#include <cstring>
#include <string>

#include "prismel/host.h"

namespace {

const HostStartupInfo* startup = nullptr;
std::string directory;

void color(void* handle, HostWord line, HostWord start, HostWord end, HostWord attribute) {
    ColorRequest request{};
    request.lineNumber = line;
    request.startColumn = start;
    request.endColumn = end;
    request.attribute = attribute;
    startup->editorControl(handle, CmdAddColor, &request);
}

bool endsWith(const char* text, const char* tail) {
    size_t a = std::strlen(text), b = std::strlen(tail);
    return a >= b && std::strcmp(text + a - b, tail) == 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int SetStartupInfo(const HostStartupInfo* info) {
    startup = info;
    directory = info->modulePath;
    directory.erase(directory.rfind('/') + 1);
    return 0;
}

__attribute__((visibility("default"))) int OpenPlugin(void) { return 0; }
__attribute__((visibility("default"))) int ClosePlugin(void) { return 0; }
__attribute__((visibility("default"))) int ExitKESTREL(void) {
    startup = nullptr;
    return 0;
}

__attribute__((visibility("default"))) int ProcessEditorEvent(void* handle, int event, void*) {
    if (startup == nullptr || event == EventIgnored || event == EventClose) return 0;
    EditorView view{};
    startup->editorControl(handle, CmdGetView, &view);
    if (FILE* log = std::fopen((directory + "probe.log").c_str(), "a")) {
        std::fprintf(log, "top=%ld height=%ld width=%ld cursor=%ld:%ld name=%s\n", long(view.topLine),
                     long(view.windowHeight), long(view.windowWidth), long(view.cursorLine),
                     long(view.cursorColumn), view.fileName ? view.fileName : "(null)");
        std::fclose(log);
    }
    FILE* colorSet = std::fopen((directory + "colorset.hrc").c_str(), "r");
    if (colorSet == nullptr) return 0;
    std::fclose(colorSet);
    if (view.fileName != nullptr && endsWith(view.fileName, ".none")) return 0;

    color(handle, -1, 0, 5, 0x44);
    color(handle, 1L << 40, 0, 5, 0x44);
    for (HostWord line = view.topLine; line < view.topLine + view.windowHeight; ++line) {
        LineRequest request{};
        request.lineNumber = line;
        if (startup->editorControl(handle, CmdGetLine, &request) == 0) continue;
        color(handle, line, 0, 3, 0x55);
        color(handle, line, -1, 0, 0);
        const char* text = request.text;
        HostWord length = request.length;
        if (std::memchr(text, '!', static_cast<size_t>(length)) != nullptr) continue;
        if (length > 0) color(handle, line, 0, length - 1, 0x02);
        for (HostWord column = 0; column < length; ++column) {
            if (text[column] >= '0' && text[column] <= '9') color(handle, line, column, column, 0x0e);
            if (text[column] == '~') {
                color(handle, line, column, view.leftColumn + view.windowWidth - 1, 0x1f);
            }
        }
        if (line == view.cursorLine) color(handle, line, view.cursorColumn, view.cursorColumn, 0x70);
    }
    return 1;
}

}  // extern "C"
