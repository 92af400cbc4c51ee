// Reading and checking the password. The comparison runs over fixed-size buffers so that it takes
// the same time for every typed line: where a guess goes wrong is not visible from outside.
#include "applier/password.h"

#include <cstring>

#include "applier/platform/os_layer.h"

namespace applier {

int ReadPassword(const char *prompt, char *line, uint32_t *length) {
    *length = 0;
    line[0] = '\0';
    if (!Os().ReadKeyboardLine(prompt ? prompt : "", line, kPasswordLineMax, length)) return 0;
    if (*length > kPasswordLineMax) *length = kPasswordLineMax;
    line[*length] = '\0';
    return 1;
}

int PasswordMatches(const char *password, const char *line, uint32_t lineLength) {
    if (password[0] == '\0') return 1;
    uint8_t stored[kPasswordLineMax + 1] = {};
    uint8_t typed[kPasswordLineMax + 1] = {};
    size_t storedLength = strnlen(password, kPasswordLineMax);
    std::memcpy(stored, password, storedLength);
    if (lineLength > kPasswordLineMax) lineLength = kPasswordLineMax;
    std::memcpy(typed, line, lineLength);
    uint32_t difference = static_cast<uint32_t>(storedLength) ^ lineLength;
    for (uint32_t i = 0; i < sizeof stored; ++i)
        difference |= static_cast<uint32_t>(stored[i] ^ typed[i]);
    return difference == 0;
}

}  // namespace applier
