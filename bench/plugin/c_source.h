// A large C file made in memory for the benchmark: functions with block and line comments,
// strings with escapes, character literals, numbers and preprocessor lines, in a mix that a real
// code base shows. Deterministic, so runs compare.
#pragma once

#include <string>
#include <vector>

namespace pluginbench {

std::vector<std::string> generateCSource(size_t lineCount);

}  // namespace pluginbench
