// Whether the terminal shows a light background, for --theme=auto. The terminal is asked with
// OSC 11 ("ESC ] 11 ; ? BEL") and answers "ESC ] 11 ; rgb:RRRR/GGGG/BBBB" ended by BEL or ST.
// The question goes to /dev/tty in raw mode and waits at most kAnswerWait for the answer; a
// terminal that does not know the question stays silent, which reads as no answer.
#ifndef KESTREL_TERMINAL_BACKGROUND_H
#define KESTREL_TERMINAL_BACKGROUND_H

#include <optional>
#include <string_view>

namespace kestrel {

inline constexpr int kAnswerWaitMs = 100;

// true light, false dark, empty without an answer. The caller makes sure that standard input
// and output are a terminal.
std::optional<bool> terminalIsLight();

// The same for an answer already read; empty when it is not one.
std::optional<bool> isLightAnswer(std::string_view answer);

}  // namespace kestrel

#endif
