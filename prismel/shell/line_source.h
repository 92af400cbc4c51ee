// Lines of the edited text, read from the host for the event in progress. The host's answers are
// not trusted: a missing text, a negative length or one above the cap never reach the parser.
#pragma once

namespace prismel {

// Reads line `lineNumber` with CmdGetLine. 0 when the host has no such line. Otherwise 1, with
// `text` the host's bytes (borrowed until the event returns) and `length` at most `cap`; a host
// that answers with a null text gives an empty line.
int readHostLine(int lineNumber, int cap, const char** text, int* length);

}  // namespace prismel
