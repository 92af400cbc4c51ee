// File names and typed words in messages. A name may hold any bytes, and one that reaches the
// terminal raw can set its title or clear the screen; so a name with control bytes is written as
// GNU coreutils write it, $'...' with escapes ($'\033]0;x\a'), and any other name in single
// quotes as before ('notes.txt').
#ifndef TOOLS_OPTIONS_QUOTED_NAME_H
#define TOOLS_OPTIONS_QUOTED_NAME_H

#include <string>
#include <string_view>

namespace tool_options {

// 'name', or $'...' when the name holds a control byte (C0, DEL, a C1 control in UTF-8) or a
// byte that is not UTF-8.
std::string quoteName(std::string_view name);

// The name as it is when it is harmless on a terminal, else quoteName's $'...' form: for names
// shown as a title (kestrel cat's header) rather than inside a message.
std::string harmlessName(std::string_view name);

// A line of a message whose parts come from files (a load log's line, a pattern), with every
// control byte, C1 control and byte that is not UTF-8 written as a backslash and three octal
// digits ("\033"); the rest stays as it is.
std::string visibleControls(std::string_view text);

}  // namespace tool_options

#endif
