// Writes a compiled tree as a short text, so that tests can state the shape a pattern must
// compile into: lists are items separated by blanks, "(N: ...)" a group, "op[...]" an operator
// with its operand, "[...]" a class by its members.
#pragma once

#include <string>

#include "prismel/regexp/regexp.h"

std::string dumpTree(const prismel::Regexp& re);
std::string classMembers(const unsigned char* bitmap);
