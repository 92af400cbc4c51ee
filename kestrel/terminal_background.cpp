// Asking the terminal for its background colour (see terminal_background.h).
#include "kestrel/terminal_background.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "kestrel/palette.h"
#include "kestrel/themes.h"

namespace kestrel {
namespace {

// One channel of "rgb:" (1 to 4 hex digits), scaled to 0-255.
std::optional<int> readChannel(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // The largest value that many digits can hold (15 for one, 65535 for four), so "f", "ff" and
    // "ffff" all become 255, and "8" becomes 8 * 255 / 15 = 136.
    const unsigned top = (1u << (4 * text.size())) - 1;
    return static_cast<int>(value * 255 / top);
}

}  // namespace

std::optional<bool> isLightAnswer(std::string_view answer) {
    // Looked for anywhere, so that keys typed before the answer came do not spoil it.
    const size_t at = answer.find("]11;rgb:");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = answer.substr(at + 8);
    // BEL, or the ESC that begins ST. Until one has arrived the answer counts as incomplete, which
    // keeps terminalIsLight reading.
    const size_t end = rest.find_first_of("\a\x1b");
    if (end == std::string_view::npos) return std::nullopt;
    rest = rest.substr(0, end);
    int channels[3];
    for (int k = 0; k < 3; ++k) {
        const size_t slash = rest.find('/');
        // The first two channels must have a slash after them and the third must not: "ff/ff" and
        // "1/2/3/4" are both refused.
        if ((k < 2) == (slash == std::string_view::npos)) return std::nullopt;
        auto value = readChannel(rest.substr(0, slash));
        if (!value) return std::nullopt;
        channels[k] = *value;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    const Rgb background{static_cast<uint8_t>(channels[0]), static_cast<uint8_t>(channels[1]),
                         static_cast<uint8_t>(channels[2])};
    // Light when black text reads better on it than white.
    return contrastRatio(background, Rgb{0, 0, 0}) > contrastRatio(background, Rgb{255, 255, 255});
}

std::optional<bool> terminalIsLight() {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    termios saved{};
    if (::tcgetattr(tty, &saved) != 0) {
        ::close(tty);
        return std::nullopt;
    }
    termios raw = saved;
    // In canonical mode read would wait for a line end, which the answer does not have; with echo
    // on, the answer would show on the screen.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both at 0 read returns at once with what is there; the waiting is left to poll.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    std::string answer;
    if (::tcsetattr(tty, TCSANOW, &raw) == 0 && ::write(tty, "\x1b]11;?\a", 7) == 7) {
        // One deadline for the whole answer, so that pieces trickling in do not each start a new
        // wait.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
        // Tests whether there is an answer, not whether it is light: a dark one ends the loop too.
        // The answer may come in pieces, so all of it is parsed again after each read.
        while (!isLightAnswer(answer)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd ready{tty, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char block[64];
            const ssize_t n = ::read(tty, block, sizeof block);
            if (n <= 0) break;
            answer.append(block, static_cast<size_t>(n));
        }
    }
    ::tcsetattr(tty, TCSANOW, &saved);
    ::close(tty);
    return isLightAnswer(answer);
}

}  // namespace kestrel
