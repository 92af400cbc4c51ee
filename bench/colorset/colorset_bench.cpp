// Generates a large synthetic colour set (about 300 schemes, 3000 rules, 20000 keywords in
// tables of up to 2000 words, 60 description files), then times its construction and the
// loading of every type, and reports peak memory. The keyword sort is timed on its own on the
// same word lists, to show how much of the load it takes.
//
//   colorset_bench [DIR]   (DIR: where the files are written; default a fresh folder in /tmp)
#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/keyword_table.h"

namespace fs = std::filesystem;

namespace {

constexpr int IncludedFiles = 30;   // read while the set is constructed
constexpr int LoadedFiles = 30;     // one per type, read by loadType
constexpr int SchemesPerFile = 5;   // 300 schemes in all
constexpr int RulesPerScheme = 10;  // 3000 rules
constexpr int BigTableEvery = 38;   // schemes 0, 38, ..., 266: 8 tables of 2000 words ...
constexpr int BigTableWords = 2000;
constexpr int SmallTableWords = 14;  // ... and about 4000 words spread over the rest

std::mt19937 rng(12345);

// Identifiers with shared stems, so that the prefix rule of the sort has families to order.
std::string randomWord() {
  static const char* const stems[] = {"get", "set", "is", "to", "for", "in", "if", "el", "de", "re"};
  std::string w = stems[rng() % 10];
  int extra = static_cast<int>(rng() % 8);
  for (int i = 0; i < extra; ++i) w += static_cast<char>('a' + rng() % 26);
  if (rng() % 4 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

std::vector<std::vector<std::string>> keywordLists;  // every generated table, in input order

std::string schemeText(int index, int firstOfFile) {
  std::string s = "<scheme name=\"s" + std::to_string(index) + "\">\n";
  for (int r = 0; r < RulesPerScheme; ++r) {
    switch (r % 5) {
      case 0:
        s += "  <regexp start=\"/\\b(w" + std::to_string(r) + "|x\\d+)\\b/\" color0=\"kw\"/>\n";
        break;
      case 1:
        s += "  <regexp start=\"/'/\" end=\"/'/\" color1=\"str/back\"/>\n";
        break;
      case 2:
        s += "  <block start=\"/\\(/\" end=\"/\\)/\" scheme=\"s" +
             std::to_string(firstOfFile) + "\" color0=\"num\"/>\n";
        break;
      case 3:
        // Include chains stay short: each scheme includes the first of its own file.
        if (index != firstOfFile)
          s += "  <include scheme=\"s" + std::to_string(firstOfFile) + "\"/>\n";
        else
          s += "  <regexp start=\"/[a-z_]\\w*\\s*=/\" color0=\"kw+1\"/>\n";
        break;
      default:
        s += "  <regexp start=\"/\\/\\/.*$/\" prior=\"low\" color0=\"com\"/>\n";
        break;
    }
  }
  int words = index % BigTableEvery == 0 ? BigTableWords : SmallTableWords;
  std::vector<std::string> list;
  s += std::string("  <keywords color=\"kw\"") + (index % 2 ? " matchcase=\"no\"" : "") + ">\n";
  for (int w = 0; w < words; ++w) {
    std::string word = randomWord();
    list.push_back(word);
    s += "    <word name=\"" + word + "\"/>\n";
  }
  s += "  </keywords>\n</scheme>\n";
  keywordLists.push_back(std::move(list));
  return s;
}

void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

void generate(const fs::path& dir) {
  fs::create_directories(dir / "hrc");
  std::string main = "<Prismel>\n<define name=\"kw\" value=\"0x0E\"/>\n<define name=\"str\" value=\"2\"/>\n"
                     "<define name=\"back\" value=\"0x10000\"/>\n<define name=\"num\" value=\"3\"/>\n"
                     "<define name=\"com\" value=\"8\"/>\n";
  int scheme = 0;
  for (int f = 0; f < IncludedFiles; ++f) {
    std::string text;
    int first = scheme;
    for (int k = 0; k < SchemesPerFile; ++k) text += schemeText(scheme++, first);
    std::string name = "hrc/inc" + std::to_string(f) + ".hrc";
    writeFile(dir / name, text);
    main += "<include name=\"" + name + "\"/>\n";
  }
  for (int f = 0; f < LoadedFiles; ++f) {
    std::string text;
    int first = scheme;
    for (int k = 0; k < SchemesPerFile; ++k) text += schemeText(scheme++, first);
    std::string name = "hrc/load" + std::to_string(f) + ".hrc";
    writeFile(dir / name, text);
    main += "<type descr=\"Type " + std::to_string(f) + "\" name=\"t" + std::to_string(f) +
            "\" exts=\"/\\.t" + std::to_string(f) + "$/i\">\n  <load value=\"" + name +
            "\"/>\n  <scheme value=\"s" + std::to_string(first) + "\"/>\n</type>\n";
  }
  main += "</Prismel>\n";
  writeFile(dir / "colorset.hrc", main);
}

// Processor time of this process: the machine may be busy with other work.
double cpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

constexpr int Rounds = 5;  // each figure is the best of this many rounds

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "prismel-colorset-bench";
  fs::remove_all(dir);
  generate(dir);
  std::string main = (dir / "colorset.hrc").string();
  std::string log = (dir / "load.log").string();

  double constructMs = 1e300, loadMs = 1e300, sortMs = 1e300;
  int schemes = 0, rules = 0, keywords = 0, biggest = 0, types = 0;
  size_t logLines = 0;
  for (int round = 0; round < Rounds; ++round) {
    double t0 = cpuMs();
    prismel::ColorSet set(main.c_str(), log.c_str());
    constructMs = std::min(constructMs, cpuMs() - t0);
    if (!set.isLoaded()) {
      std::fprintf(stderr, "colorset_bench: %s did not load\n", main.c_str());
      return 1;
    }
    types = 0;
    t0 = cpuMs();
    for (prismel::FileType* t = set.nextType(nullptr); t != nullptr; t = set.nextType(t)) {
      set.loadType(t);
      ++types;
    }
    loadMs = std::min(loadMs, cpuMs() - t0);

    schemes = rules = keywords = biggest = 0;
    for (prismel::Scheme* s = set.schemes; s != nullptr && s->name != nullptr; s = s->next) {
      ++schemes;
      for (prismel::SchemeRule* r = s->rules; r != nullptr && r->kind != prismel::RuleNone; r = r->next)
        ++rules;
      for (prismel::KeywordTable* t : {s->caseTables[0], s->noCaseTables[0]}) {
        keywords += t->count;
        if (t->count > biggest) biggest = t->count;
      }
    }
  }
  {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) ++logLines;
  }

  // The same word lists, sorted on their own.
  for (int round = 0; round < Rounds; ++round) {
    double t0 = cpuMs();
    for (size_t i = 0; i < keywordLists.size(); ++i) {
      int matchCase = i % 2 == 0;
      prismel::KeywordTable table(matchCase);
      table.reserve(static_cast<int32_t>(keywordLists[i].size()));
      for (const std::string& w : keywordLists[i]) table.add(w.c_str(), 0, 0);
      prismel::sortAndIndex(&table, matchCase);
    }
    sortMs = std::min(sortMs, cpuMs() - t0);
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("colour set: %d schemes, %d rules, %d keywords (largest table %d), %d types, "
              "%d files\n",
              schemes, rules, keywords, biggest, types, IncludedFiles + LoadedFiles + 1);
  std::printf("processor time, best of %d rounds\n", Rounds);
  std::printf("construction:        %8.1f ms\n", constructMs);
  std::printf("loadType, all types: %8.1f ms\n", loadMs);
  std::printf("keyword sort alone:  %8.1f ms (same word lists, outside the loader)\n", sortMs);
  std::printf("peak memory:         %8.1f MiB (maximum resident set)\n", usage.ru_maxrss / 1024.0);
  std::printf("load log lines:      %8zu\n", logLines);
  if (argc <= 1) fs::remove_all(dir);
  return 0;
}
