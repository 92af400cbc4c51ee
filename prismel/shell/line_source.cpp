// The line source of every parser and of the bracket search.
#include "prismel/shell/line_source.h"

#include "prismel/host.h"
#include "prismel/shell/plugin_state.h"

namespace prismel {

int readHostLine(int lineNumber, int cap, const char** text, int* length) {
  LineRequest request = {};
  request.lineNumber = lineNumber;
  request.text = nullptr;
  request.length = 0;
  if (!hostControl(CmdGetLine, &request)) return 0;
  if (!request.text || request.length <= 0) {
    *text = "";
    *length = 0;
    return 1;
  }
  *text = request.text;
  *length = request.length < cap ? static_cast<int>(request.length) : cap;
  return 1;
}

}  // namespace prismel
