// Speed of the pattern compiler and matcher on the kind of patterns a colour set holds.
// Compile: patterns compiled per second over the whole set. Anchored: each pattern tried at
// every column of a 100-byte line of C, as the highlighter tries its rules (ns per column).
// Search: each pattern searched forward through 10 KB of C, resuming after every match, as an
// end pattern is searched (ns per byte).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "prismel/regexp/regexp.h"

using prismel::MatchRecord;
using prismel::Regexp;

namespace {

// Alternation binds the single item before and after the bar, so longer alternatives are
// groups: (if)|(else).
const char* const kPatterns[] = {
    "/\"((\\\\.)|[^\"\\\\])*\"/",                           // string with escapes
    "/'((\\\\.)|[^'\\\\])'/",                               // character literal
    "/\\b0[xX][\\da-fA-F]+[uUlL]*\\b/",                     // hexadecimal number
    "/\\b\\d+(\\.\\d*)?([eE][+\\-]?\\d+)?[fFlL]?\\b/",      // decimal number
    "/\\w?~1\\d+/",                                         // digits not inside a word
    "/\\/\\/.*$/",                                          // line comment
    "/\\/\\*.*?\\*\\//",                                    // comment on one line
    "/\\/\\*/",                                             // comment start
    "/\\*\\//",                                             // comment end
    "/\\b(if)|(else)|(while)|(for)|(return)\\B/",           // keywords
    "/\\b[A-Za-z_]\\w*/",                                   // identifier
    "/\\b[A-Z][A-Z0-9_]+\\B/",                              // constant
    "/^\\s*#\\s*\\w+/",                                     // preprocessor line
    "/#\\s*include\\s*(<.*?>)|(\".*?\")/",                  // included file
    "/[()\\[\\]{}]/",                                       // brackets
    "/[+\\-*\\/%=<>!&|\\^~?:]+/",                           // operators
    "/\\s+$/",                                              // trailing blanks
    "/\\t+/",                                               // tabs
    "/\\b(TODO)|(FIXME)|(XXX)\\B/",                         // markers in comments
    "/\\.?#1\\w+/",                                         // member after a dot
    "/\\b\\w+(\\s*\\()?=/",                                 // function call
    "/^\\s*\\w+:/",                                         // label
    "/\\\\[nrt0\\\\'\"]/",                                  // escape sequence
    "/%[\\-+ #0]*\\d*(\\.\\d+)?[diouxXeEfgGcs]/",           // printf conversion
    "/<\\/?\\w+/",                                          // markup tag
    "/&\\w+;/",                                             // markup entity
    "/\\$\\{?\\w+\\}?/",                                    // shell variable
    "/@\\w+/",                                              // annotation
    "/\\b(true)|(false)|(null)\\B/i",                       // literals, any case
    "/\\b(\\w+)\\s*=\\s*\\y1\\B/",                          // assignment to itself
};
constexpr int kPatternCount = sizeof kPatterns / sizeof kPatterns[0];

std::string line100() {
  std::string line =
      "    if (count > 0x1F && name[i] != '\\0') { total += 42.5e3; "
      "printf(\"%d items\\n\", n); } // done: TODO";
  line.resize(100, ' ');
  return line;
}

std::string text10k() {
  const std::string block =
      "#include <stdio.h>\n"
      "/* count the items */\n"
      "static int count_items(const char *name, int limit) {\n"
      "\tint total = 0; // running sum\n"
      "\tfor (int i = 0; name[i] != '\\0' && i < limit; ++i) {\n"
      "\t\tif (name[i] == '\"') total += 0x10;\n"
      "\t\telse total = total + 1;\n"
      "\t}\n"
      "\tprintf(\"%d items of %s\\n\", total, name);\n"
      "\treturn total;\n"
      "}\n";
  std::string text;
  while (text.size() < 10240) text += block;
  text.resize(10240);
  return text;
}

void BM_Compile(benchmark::State& state) {
  Regexp re;
  for (auto _ : state) {
    for (const char* pattern : kPatterns) benchmark::DoNotOptimize(re.compile(pattern));
  }
  state.counters["patterns/s"] =
      benchmark::Counter(kPatternCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Compile);

void BM_Anchored(benchmark::State& state) {
  Regexp re(kPatterns[state.range(0)]);
  re.setAnchored(1);
  MatchRecord back{};
  for (int g = 0; g < 16; ++g) back.starts[g] = back.ends[g] = -1;
  const std::string line = line100();
  re.setBackReference(line.data(), &back);
  const char* start = line.data();
  const char* end = start + line.size();
  MatchRecord m;
  int matched = 0;
  for (auto _ : state) {
    for (const char* pos = start; pos < end; ++pos) matched += re.matchFrom(pos, start, end, &m, -1);
    benchmark::DoNotOptimize(matched);
  }
  state.SetLabel(kPatterns[state.range(0)]);
  state.counters["ns/column"] = benchmark::Counter(
      static_cast<double>(line.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["matches"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Anchored)->DenseRange(0, kPatternCount - 1);

void BM_Search(benchmark::State& state) {
  Regexp re(kPatterns[state.range(0)]);
  const std::string text = text10k();
  MatchRecord back{};
  for (int g = 0; g < 16; ++g) back.starts[g] = back.ends[g] = -1;
  back.starts[1] = 0;
  back.ends[1] = 5;
  re.setBackReference(text.data(), &back);
  const char* start = text.data();
  const char* end = start + text.size();
  MatchRecord m;
  long found = 0;
  for (auto _ : state) {
    const char* pos = start;
    while (pos < end && re.matchFrom(pos, start, end, &m, 0)) {
      ++found;
      const char* after = start + m.ends[0];
      pos = after > pos ? after : pos + 1;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(kPatterns[state.range(0)]);
  state.counters["ns/byte"] = benchmark::Counter(
      static_cast<double>(text.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["matches"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Search)->DenseRange(0, kPatternCount - 1);

}  // namespace

BENCHMARK_MAIN();
