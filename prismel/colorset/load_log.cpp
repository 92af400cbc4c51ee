// The load log: a text file that records, per logging run, what went wrong while description
// files were read. Nothing is written unless the set was constructed with a log path.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "prismel/colorset/color_set.h"

namespace prismel {

namespace {

const char* const WeekDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const Months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The current time as "Www Mmm dd hh:mm:ss" (the first 19 characters of the usual 24-character
// time text, local time) and its milliseconds. Built by hand so that neither the locale nor the
// deprecated asctime decides the text.
struct TimeStamp {
  char text[32];
  unsigned short millis;
};

TimeStamp takeTimeStamp() {
  using namespace std::chrono;
  auto now = system_clock::now().time_since_epoch();
  long long ms = duration_cast<milliseconds>(now).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  TimeStamp stamp{};
  stamp.millis = static_cast<unsigned short>(ms % 1000);
  std::tm local{};
  // The plug-in is single-threaded, so the shared result of localtime is safe here.
  if (const std::tm* t = std::localtime(&seconds)) local = *t;
  std::snprintf(stamp.text, sizeof stamp.text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d",
                WeekDays[((local.tm_wday % 7) + 7) % 7], Months[((local.tm_mon % 12) + 12) % 12],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
  return stamp;
}

}  // namespace

// fresh: this run starts the file over (the run of the constructor's load).
void ColorSet::beginLog(const char* banner, int fresh) {
  if (logPath == nullptr) return;
  if (fresh) std::remove(logPath);
  log = std::fopen(logPath, "a+");
  if (log == nullptr) return;
  TimeStamp stamp = takeTimeStamp();
  std::fprintf(log, "%s %.19s.%03hu\n", banner, stamp.text, stamp.millis);
}

void ColorSet::logMessage(const char* format, ...) {
  if (log == nullptr && observer == nullptr) return;
  std::va_list args;
  va_start(args, format);
  if (log != nullptr) {
    std::va_list copy;
    va_copy(copy, args);
    std::vfprintf(log, format, copy);
    va_end(copy);
  }
  if (observer != nullptr) {
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    va_start(args, format);
    if (length >= 0) {
      std::string message(static_cast<size_t>(length) + 1, '\0');
      std::vsnprintf(message.data(), message.size(), format, args);
      message.resize(static_cast<size_t>(length));
      if (!message.empty() && message.back() == '\n') message.pop_back();
      observer->onLoadMessage(sourceFile != nullptr ? sourceFile : path, sourceLine,
                              message.c_str());
    }
  }
  va_end(args);
}

void ColorSet::endLog() {
  if (log == nullptr) return;
  TimeStamp stamp = takeTimeStamp();
  std::fprintf(log, "--- end  logging  --- %.19s.%03hu\n\n", stamp.text, stamp.millis);
  std::fclose(log);
  log = nullptr;
}

}  // namespace prismel
