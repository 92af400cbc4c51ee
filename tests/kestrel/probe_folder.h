// A plug-in folder for the host-side tests: the stand-in module of probe_plugin.cpp with a colour
// set beside it (or without one), and files written next to them.
#ifndef KESTREL_TESTS_PROBE_FOLDER_H
#define KESTREL_TESTS_PROBE_FOLDER_H

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"

namespace kestrel_test {

class ProbeFolder {
public:
    explicit ProbeFolder(bool withColorSet = true, const std::string& colorSet = "<Prismel></Prismel>\n") {
        std::filesystem::copy_file(PROBE_PLUGIN, dir_ / "probe.so");
        if (withColorSet) writeFile(dir_ / "colorset.hrc", colorSet);
    }
    std::string plugin() const { return (dir_ / "probe.so").string(); }
    std::string log() const { return readFile(dir_ / "probe.log"); }
    std::filesystem::path file(const std::string& name, const std::string& text) const {
        writeFile(dir_ / name, text);
        return dir_ / name;
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    ScratchDir dir_;
};

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

}  // namespace kestrel_test

#endif
