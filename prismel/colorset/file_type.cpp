// Releasing a file type: its texts and file-name expression, never the shell's settings.
#include "prismel/colorset/file_type.h"

#include "prismel/regexp/regexp.h"

namespace prismel {

FileType::~FileType() {
  delete[] description;
  delete[] name;
  delete[] schemeName;
  delete fileNameExpr;
}

}  // namespace prismel
