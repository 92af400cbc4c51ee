// Reading a password without showing it.
#pragma once

#include <optional>
#include <string>

namespace mkupdate {

// Asks on the controlling terminal with echo off (restored afterwards, also on Ctrl-C); nothing
// when there is no terminal or the input ends.
std::optional<std::string> askPassword(const char *prompt);

}  // namespace mkupdate
