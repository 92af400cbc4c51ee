// Loading and starting the plug-in module (see plugin_module.h).
#include "kestrel/plugin_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/options/quoted_name.h"

namespace kestrel {
namespace {

// Locates a plug-in module, loads it, binds its entry points and shuts it down again. A load
// resolves the path, opens the module, looks up its exports and only then hands over the start-up
// record and opens the plug-in, so a failure at an earlier step returns null with a message and
// leaves nothing started. The record is a member of the PluginModule object, so it stays in place
// for as long as the plug-in can be called. The handle and the started flag tell the destructor
// how much there is to undo.
template <typename Fn>
bool findExport(void* handle, const char* name, Fn& out, const std::string& path,
                std::string& error) {
    // Clears any earlier loader message, so that the one read after the lookup belongs to this
    // symbol.
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        const char* why = dlerror();
        error = "cannot use plug-in " + tool_options::quoteName(path) + ": it does not export " +
                name + (why ? std::string(" (") + why + ")" : std::string());
        return false;
    }
    // The loader knows only the name: the type of the member passed as out must match the export's
    // real signature.
    out = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace

std::unique_ptr<PluginModule> PluginModule::load(const std::string& path, EditorControl control,
                                                 std::string& error,
                                                 const std::string& colorSetFolder,
                                                 bool ownInstance) {
    if (ownInstance && !furtherInstances()) {
        error = "cannot load a further instance of plug-in " + tool_options::quoteName(path) +
                " in this build";
        return nullptr;
    }
    char resolved[PATH_MAX];
    // The result is absolute, so dlopen opens exactly this file: a bare prismel.so means the one
    // in the current directory, not one on the library search path.
    if (::realpath(path.c_str(), resolved) == nullptr) {
        error =
            "cannot load plug-in " + tool_options::quoteName(path) + ": " + std::strerror(errno);
        return nullptr;
    }
    auto module = std::make_unique<PluginModule>(Key());
    module->modulePath_ = resolved;
    // Only the path told to the plug-in changes, not the file loaded: /opt/p/prismel.so with the
    // folder /home/u/set is reported as /home/u/set/prismel.so. An absolute path has a slash, so
    // rfind finds one.
    if (!colorSetFolder.empty()) {
        const std::string file(resolved);
        module->modulePath_ = colorSetFolder + file.substr(file.rfind('/'));
    }
    // Equality is refused too, because the copy into the record below needs one more byte for the
    // terminating null.
    if (module->modulePath_.size() >= sizeof module->startup_.modulePath) {
        error = "cannot load plug-in " + tool_options::quoteName(path) +
                ": its path is longer than " +
                std::to_string(sizeof module->startup_.modulePath - 1) + " characters";
        return nullptr;
    }
    // RTLD_NODELETE: the module carries its own C++ runtime, whose start-up allocations only the
    // module could free; it stays mapped after dlclose so that they stay reachable, not leaked.
    const int flags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
    // A plain dlopen of a module already loaded returns the same mapping and so the same globals;
    // the new namespace is what gives an instance its own.
    module->handle_ = ownInstance ? dlmopen(LM_ID_NEWLM, resolved, flags) : dlopen(resolved, flags);
    if (module->handle_ == nullptr) {
        const char* why = dlerror();
        error = "cannot load plug-in " + tool_options::quoteName(path) + ": " +
                (why ? why : "unknown reason");
        return nullptr;
    }
    if (!findExport(module->handle_, "SetStartupInfo", module->setStartupInfo_, path, error) ||
        !findExport(module->handle_, "OpenPlugin", module->openPlugin_, path, error) ||
        !findExport(module->handle_, "ClosePlugin", module->closePlugin_, path, error) ||
        !findExport(module->handle_, "ProcessEditorEvent", module->processEditorEvent_, path,
                    error) ||
        !findExport(module->handle_, "ExitKESTREL", module->exitKestrel_, path, error)) {
        return nullptr;  // the destructor unloads the module; nothing was started
    }
    // Optional: a null result is no error and makes lineState() return false.
    module->lineState_ = reinterpret_cast<LineStateFn>(dlsym(module->handle_, "LineState"));
    std::memcpy(module->startup_.modulePath, module->modulePath_.c_str(),
                module->modulePath_.size() + 1);
    module->startup_.editorControl = control;
    module->setStartupInfo_(&module->startup_);
    // Set before OpenPlugin runs: from here on the destructor calls ClosePlugin and ExitKESTREL.
    module->started_ = true;
    module->openPlugin_();
    return module;
}

bool PluginModule::lineState(void* editorHandle, long line, std::string& state) const {
    if (lineState_ == nullptr) return false;
    // Reuses the capacity the caller's string already has, so one string passed for many lines
    // seldom allocates. The old contents are overwritten, and after a false return they mean
    // nothing.
    state.resize(state.capacity() > 0 ? state.capacity() : 256);
    for (;;) {
        const int size =
            lineState_(editorHandle, line, state.data(), static_cast<HostWord>(state.size()));
        if (size < 0) return false;
        // The export returns the full length even when the buffer is shorter: with 256 bytes and a
        // result of 300, the string grows to 300 and the call is repeated.
        const bool whole = static_cast<size_t>(size) <= state.size();
        state.resize(static_cast<size_t>(size));
        if (whole) return true;
    }
}

PluginModule::~PluginModule() {
    if (handle_ == nullptr) return;
    if (started_) {
        closePlugin_();
        exitKestrel_();
    }
    dlclose(handle_);
}

// KESTREL_PLUGIN when set, else the plug-in beside this program: lib/prismel/prismel.so in an
// installed tree, lib/prismel.so in the build tree, else the one installed under the configured
// prefix (a kestrel copied elsewhere); the build tree's name when none exists, for the error.
std::string defaultPluginPath() {
    // A variable set to nothing counts as unset. A chosen path is not tested here; load() reports
    // a bad one.
    if (const char* chosen = std::getenv("KESTREL_PLUGIN"); chosen != nullptr && *chosen != '\0')
        return chosen;
    char self[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "../lib/prismel.so";
    std::string exe(self, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    std::string installed = dir + "/../lib/prismel/prismel.so";
    if (::access(installed.c_str(), F_OK) == 0) return installed;
    std::string built = dir + "/../lib/prismel.so";
    if (::access(built.c_str(), F_OK) != 0 && ::access(KESTREL_INSTALLED_PLUGIN, F_OK) == 0)
        return KESTREL_INSTALLED_PLUGIN;
    return built;
}

}  // namespace kestrel
