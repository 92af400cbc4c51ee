// Whole-file reading and name resolution for the description files of a colour set.
#include "prismel/colorset/description_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace prismel {

int readWholeFile(const char* path, char** bytes, long* length, long maxLength) {
  *bytes = nullptr;
  *length = 0;
  // Opening a FIFO blocks until someone writes to it, and a device may never end: only regular
  // files (or links to them) are read.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return 0;
  long n = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) n = std::ftell(f);
  // The markup reader takes an int length; a directory or a pipe gives no usable length.
  if (n < 0 || n > INT_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return 0;
  }
  if (n == 0 || n > maxLength) {
    std::fclose(f);
    if (n > maxLength) *length = n;
    return n == 0 ? 1 : 0;
  }
  char* buffer = new char[n];
  size_t got = std::fread(buffer, 1, static_cast<size_t>(n), f);
  std::fclose(f);
  if (got != static_cast<size_t>(n)) {
    delete[] buffer;
    return 0;
  }
  *bytes = buffer;
  *length = n;
  return 1;
}

int resolveFileName(const char* mainPath, const char* name, char* out, int maxLength) {
  size_t dir = 0;
  for (size_t i = 0; mainPath[i] != 0; ++i) {
    if (mainPath[i] == '/' || mainPath[i] == '\\') dir = i + 1;
  }
  size_t n = std::strlen(name);
  if (dir + n > static_cast<size_t>(maxLength)) return 0;
  std::memcpy(out, mainPath, dir);
  std::memcpy(out + dir, name, n + 1);
  return 1;
}

}  // namespace prismel
