// Copies of the lines above a parse's end, kept in one buffer.
#include "prismel/shell/resume_lines.h"

#include <cstring>
#include <new>

namespace prismel {

namespace {

// Past this many bytes the lines are not held and the next refresh restarts as usual: the copy
// must stay small beside the text.
constexpr int64_t MostHeldBytes = 4 << 20;

}  // namespace

ResumeLines::~ResumeLines() {
  delete[] bytes_;
  delete[] starts_;
}

void ResumeLines::begin(int first, int32_t linkCount) {
  first_ = next_ = first;
  end_ = -1;
  linkCount_ = linkCount;
  used_ = 0;
  failed_ = 0;
}

int ResumeLines::grow(int64_t bytes, int lines) {
  if (bytes > MostHeldBytes) return 0;
  if (bytes > capacity_) {
    int64_t size = capacity_ > 0 ? capacity_ * 2 : 64 * 1024;
    while (size < bytes) size *= 2;
    char* grown = new (std::nothrow) char[static_cast<size_t>(size)];
    if (!grown) return 0;
    if (used_ > 0) std::memcpy(grown, bytes_, static_cast<size_t>(used_));
    delete[] bytes_;
    bytes_ = grown;
    capacity_ = size;
  }
  if (lines + 1 > startCapacity_) {
    int size = startCapacity_ > 0 ? startCapacity_ * 2 : 1024;
    while (size < lines + 1) size *= 2;
    int64_t* grown = new (std::nothrow) int64_t[static_cast<size_t>(size)];
    if (!grown) return 0;
    const int held = next_ - first_;
    if (held > 0) std::memcpy(grown, starts_, sizeof(int64_t) * static_cast<size_t>(held));
    delete[] starts_;
    starts_ = grown;
    startCapacity_ = size;
  }
  return 1;
}

void ResumeLines::note(int line, const char* text, int length) {
  if (failed_ || end_ >= 0 || line != next_) return;
  if (length < 0) length = 0;
  const int held = next_ - first_;
  if (!grow(used_ + length, held + 1)) {
    failed_ = 1;
    return;
  }
  starts_[held] = used_;
  if (length > 0) std::memcpy(bytes_ + used_, text, static_cast<size_t>(length));
  used_ += length;
  ++next_;
}

void ResumeLines::finish(int end) {
  if (failed_ || end != next_ || !grow(used_, next_ - first_)) return;
  starts_[next_ - first_] = used_;
  end_ = end;
}

int ResumeLines::unchanged(int from, int top, int32_t linkCount,
                           int (*read)(int line, const char** text, int* length)) const {
  if (end_ < 0 || top != end_ || from < first_ || from >= top || linkCount != linkCount_) return 0;
  for (int line = from; line < top; ++line) {
    const char* text = nullptr;
    int length = 0;
    if (!read(line, &text, &length)) return 0;
    const int64_t start = starts_[line - first_];
    if (starts_[line - first_ + 1] - start != length) return 0;
    if (length > 0 && std::memcmp(bytes_ + start, text, static_cast<size_t>(length)) != 0) return 0;
  }
  return 1;
}

}  // namespace prismel
