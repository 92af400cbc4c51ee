// One refresh's parse with the block cache trimmed behind it.
#include "prismel/engine/window_parse.h"

namespace prismel {

void parseWindowKeepingCacheBounded(LineParser& parser, int* trimmedBefore, int from, int top,
                                    int height, int backparse) {
  if (backparse < 0) backparse = 0;
  const int keepFrom = top - backparse > 0 ? top - backparse : 0;
  if (from < *trimmedBefore && keepFrom < from) from = keepFrom;
  const long long count = static_cast<long long>(height) + top - from;
  parser.parseWindow(from, top, height,
                     count > RootLastLine ? RootLastLine : static_cast<int>(count));
  // Everything from the restart line on was parsed afresh.
  if (from < *trimmedBefore) *trimmedBefore = from;
  const int reach = parser.dropBlocksEndingBefore(keepFrom);
  if (reach > *trimmedBefore) *trimmedBefore = reach;
}

}  // namespace prismel
