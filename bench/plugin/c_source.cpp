// The generator of the benchmark's C source.
#include "c_source.h"

#include <cstdint>
#include <cstdio>

namespace pluginbench {

namespace {

// A small fixed generator: the same file on every run and machine.
class Random {
 public:
  // Xorshift step. Each of the three shifts and XORs is reversible, so a nonzero state never turns
  // into zero, a value it could not leave again.
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Gives 0 to n - 1; n must not be zero, since it is the divisor.
  uint32_t below(uint32_t n) { return next() % n; }

 private:
  uint32_t state_ = 2463534242u;
};

const char* const Types[] = {"int", "unsigned long", "const char *", "struct node *", "size_t", "double"};
const char* const Names[] = {"count", "total", "buffer", "node", "length", "offset", "result", "index"};
const char* const Words[] = {"parse", "read", "write", "find", "merge", "split", "scan", "update"};

std::string pick(Random& r, const char* const* list, size_t n) { return list[r.below(static_cast<uint32_t>(n))]; }

// Takes the list's length from the array type, so a list above can grow without any change to its
// callers.
template <size_t N>
std::string pick(Random& r, const char* const (&list)[N]) {
  return pick(r, list, N);
}

// Appends one function of 20 to 50 lines: 11 fixed lines, 9 for each of the 1 to 4 blocks, and 3
// more when the debug part is drawn.
void addFunction(std::vector<std::string>& out, Random& r, int number) {
  const std::string name = pick(r, Words) + "_" + pick(r, Names) + "_" + std::to_string(number);
  out.push_back("/*");
  out.push_back(" * " + name + ": " + pick(r, Words) + "s the " + pick(r, Names) + " of a list and keeps a");
  out.push_back(" * running " + pick(r, Names) + "; returns 0 on success, -1 when nothing fits.");
  out.push_back(" */");
  out.push_back("static " + pick(r, Types) + " " + name + "(const char *name, struct node *list, int limit)");
  out.push_back("{");
  out.push_back("    int i, " + pick(r, Names) + " = 0;  // set below");
  // The shift is 0 to 4, so the size is 16, 32, 64, 128 or 256.
  out.push_back("    char buffer[" + std::to_string(16 << r.below(5)) + "];");
  const int blocks = 1 + static_cast<int>(r.below(4));
  for (int b = 0; b < blocks; ++b) {
    out.push_back("    for (i = 0; i < limit && list != NULL; i++, list = list->next) {");
    // In the generated text this reads '\\' and '"': an escaped backslash, and a quote that must
    // not open a string.
    out.push_back("        if (list->key == '\\\\' || name[i] == '\"') {");
    // Two decimal digits between 0x and F always form a valid hexadecimal number, such as 0x42F.
    out.push_back("            " + pick(r, Names) + " += 0x" + std::to_string(10 + r.below(90)) + "F;");
    out.push_back("        } else if (list->value > " + std::to_string(r.below(1000)) + ".5e-3) {");
    out.push_back("            snprintf(buffer, sizeof buffer, \"%s: %d items\\n\", name, i);");
    out.push_back("        } else {");
    out.push_back("            " + pick(r, Names) + " -= " + std::to_string(r.below(100)) + "; /* short note */");
    out.push_back("        }");
    out.push_back("    }");
  }
  if (r.below(3) == 0) {
    out.push_back("#ifdef DEBUG_" + std::to_string(number % 7));
    out.push_back("    fprintf(stderr, \"" + name + " reached with \\\"%s\\\"\\n\", name);");
    out.push_back("#endif");
  }
  out.push_back("    return limit > 100 ? 1 : 0;");
  out.push_back("}");
  out.push_back("");
}

}  // namespace

std::vector<std::string> generateCSource(size_t lineCount) {
  std::vector<std::string> out;
  // The last function starts at line count lineCount - 1 at the latest and adds at most 50 lines,
  // so 64 spare places avoid a reallocation.
  out.reserve(lineCount + 64);
  Random r;
  out.push_back("/* Generated for the plug-in benchmark. */");
  out.push_back("#include <stdio.h>");
  out.push_back("#include \"list.h\"");
  out.push_back("#define LIMIT(x) ((x) > 255 ? 255 : (x))");
  out.push_back("");
  for (int number = 0; out.size() < lineCount; ++number) addFunction(out, r, number);
  // Cuts to the exact count, which may end the text in the middle of a function.
  out.resize(lineCount);
  return out;
}

}  // namespace pluginbench
