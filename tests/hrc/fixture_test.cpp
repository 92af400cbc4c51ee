// Walks tests/hrc/<language>/: each sample file is shown with `kestrel cat --format=attrs` and
// compared with the file beside it that has ".attrs" appended to its name. A mismatch names the
// sample and its first differing line; a sample without its expectation, an expectation without
// its sample and a sample painted all in the default colour (its type was not chosen) fail too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {
namespace {

namespace fs = std::filesystem;

const std::string ExpectedSuffix = ".attrs";

bool isExpectation(const fs::path& p) { return p.extension() == ExpectedSuffix; }

// Files of the language folders that are neither expectations nor notes.
std::vector<fs::path> samples(const fs::path& top, std::vector<fs::path>& orphans) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& folder : fs::directory_iterator(top)) {
        if (!folder.is_directory()) continue;
        for (const fs::directory_entry& e : fs::directory_iterator(folder.path())) {
            if (!e.is_regular_file()) continue;
            const fs::path& p = e.path();
            if (isExpectation(p)) {
                fs::path sample = p;
                sample.replace_extension();
                if (!fs::exists(sample)) orphans.push_back(p);
            } else if (p.filename().string().rfind("README", 0) != 0) {
                found.push_back(p);
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "" when equal, else where and how the two first differ.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::vector<std::string> e = lines(expected), a = lines(actual);
    for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
        std::string want = i < e.size() ? e[i] : "(no line)";
        std::string got = i < a.size() ? a[i] : "(no line)";
        if (want != got)
            return "line " + std::to_string(i + 1) + "\n  expected: " + want + "\n  actual:   " + got;
    }
    return expected == actual ? "" : "the line ends differ";
}

// The default colour of plain text is 07 on every byte column.
bool paintsSomething(const std::string& attrs) {
    for (const std::string& line : lines(attrs))
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            if (line.compare(i, 2, "07") != 0) return true;
    return false;
}

TEST(ShippedColorSet, EverySampleIsPaintedAsItsExpectationSays) {
    std::vector<fs::path> orphans;
    std::vector<fs::path> all = samples(TEST_SOURCE_DIR, orphans);
    ASSERT_FALSE(all.empty()) << "no samples under " << TEST_SOURCE_DIR;
    for (const fs::path& orphan : orphans) ADD_FAILURE() << orphan << ": no sample beside it";

    for (const fs::path& sample : all) {
        fs::path expectedPath = sample.string() + ExpectedSuffix;
        if (!fs::exists(expectedPath)) {
            ADD_FAILURE() << sample << ": no " << expectedPath.filename() << " beside it; write it with\n"
                          << "  build/bin/kestrel cat --format=attrs " << sample.string() << " > "
                          << expectedPath.string();
            continue;
        }
        ProcessResult r = runKestrel({"cat", "--format=attrs", sample.string()});
        if (r.exitCode != 0) {
            ADD_FAILURE() << sample << ": kestrel exited with " << r.exitCode << ": " << r.err;
            continue;
        }
        std::string expected = readFile(expectedPath);
        std::string difference = firstDifference(expected, r.out);
        if (!difference.empty()) ADD_FAILURE() << sample << " differs from its expectation at " << difference;
        EXPECT_TRUE(paintsSomething(r.out)) << sample << ": painted all in the default colour";
    }
}

}  // namespace
}  // namespace kestrel_test
