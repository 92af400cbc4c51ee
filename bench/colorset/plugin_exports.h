// The plug-in's exports, loaded with dlopen as a host loads them, and the line answers of a host,
// for the benchmarks that drive the module through them.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "prismel/host.h"

namespace benchcolorset {

struct PluginExports {
  SetStartupInfoFn setStartupInfo = nullptr;
  ProcessEditorEventFn processEditorEvent = nullptr;
  ExitKESTRELFn exitKestrel = nullptr;
};

// Loads module and resolves the exports; on failure says why on stderr (as `program`) and
// returns false.
inline bool loadPluginExports(const std::string& module, const char* program, PluginExports* out) {
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s: cannot load %s: %s\n", program, module.c_str(), dlerror());
    return false;
  }
  out->setStartupInfo = reinterpret_cast<SetStartupInfoFn>(dlsym(handle, "SetStartupInfo"));
  out->processEditorEvent = reinterpret_cast<ProcessEditorEventFn>(dlsym(handle, "ProcessEditorEvent"));
  out->exitKestrel = reinterpret_cast<ExitKESTRELFn>(dlsym(handle, "ExitKESTREL"));
  if (!out->setStartupInfo || !out->processEditorEvent || !out->exitKestrel) {
    std::fprintf(stderr, "%s: %s lacks the plug-in exports\n", program, module.c_str());
    return false;
  }
  return true;
}

// Answers CmdGetLine from lines held in memory: 0 past the last line.
inline int answerLine(const std::vector<std::string>& lines, void* param) {
  auto* request = static_cast<LineRequest*>(param);
  if (request->lineNumber < 0 || static_cast<size_t>(request->lineNumber) >= lines.size()) return 0;
  const std::string& line = lines[static_cast<size_t>(request->lineNumber)];
  request->text = line.data();
  request->length = static_cast<HostWord>(line.size());
  return 1;
}

}  // namespace benchcolorset
