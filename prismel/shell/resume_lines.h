// The lines just above where an editor's last parse ended, as the parser read them. A refresh
// whose window starts right where that parse ended, over the same text, goes on from the state
// the parse ended in: parsing the lines between its restart line and the window again would only
// rebuild the blocks the cache already holds. Paging straight down through a file then parses
// every line once.
#pragma once

#include <cstdint>

namespace prismel {

class ResumeLines {
 public:
  ResumeLines() = default;
  ResumeLines(const ResumeLines&) = delete;
  ResumeLines& operator=(const ResumeLines&) = delete;
  ~ResumeLines();

  // Starts holding the lines a parse reads from `first` on; what was held is forgotten.
  void begin(int first, int32_t linkCount);
  // Called for every line the parser reads: held when it is the next one after those held.
  void note(int line, const char* text, int length);
  // The parse ended at `end` (the first line it did not read) with its state intact: the held
  // lines are those from `first` to `end`. Without this, nothing is held.
  void finish(int end);
  // 1 when the parse that ended at `top` read every line from `from` to top - 1, with the same
  // colour-set links, and `read` gives each of them now as it was then.
  int unchanged(int from, int top, int32_t linkCount,
                int (*read)(int line, const char** text, int* length)) const;

 private:
  int grow(int64_t bytes, int lines);

  int first_ = 0;
  int next_ = 0;  // the line after the last one held
  int end_ = -1;  // where the parse ended, -1 while nothing is held
  int32_t linkCount_ = 0;
  char* bytes_ = nullptr;
  int64_t used_ = 0;
  int64_t capacity_ = 0;
  int64_t* starts_ = nullptr;  // start of each held line in bytes_, one more for the end
  int startCapacity_ = 0;
  int failed_ = 0;
};

}  // namespace prismel
