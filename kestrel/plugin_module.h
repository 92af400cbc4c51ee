// The PRISMEL plug-in as a host sees it: a shared module loaded with dlopen, its five exports,
// and the start-up record it keeps the address of. Loading hands the record over
// (SetStartupInfo, then OpenPlugin); destruction closes and releases the plug-in (ClosePlugin,
// ExitKESTREL) before the module is unloaded. The plug-in keeps its state in globals and is
// called on one thread, so a host that parses on several threads loads one instance per thread,
// each in a namespace of its own (dlmopen) with its own copy of those globals.
#ifndef KESTREL_PLUGIN_MODULE_H
#define KESTREL_PLUGIN_MODULE_H

#include <memory>
#include <string>

#include "prismel/host.h"

namespace kestrel {

class PluginModule {
public:
    // Loads the module at path and starts it with the given callback. On failure error names
    // the module and the reason (the loader's own message where there is one). With a
    // colorSetFolder the plug-in is told that it lives there, so it reads the colour set there.
    // ownInstance loads a further instance of the module in a new namespace; the C library
    // allows only a few of those, so a caller must expect it to fail (it always does where
    // furtherInstances() is false).
    static std::unique_ptr<PluginModule> load(const std::string& path, EditorControl control,
                                              std::string& error,
                                              const std::string& colorSetFolder = {},
                                              bool ownInstance = false);
    ~PluginModule();
    // False in a build with the address sanitizer: its runtime, which a sanitized module
    // needs, cannot be loaded again into a second namespace (the process would stop).
    static constexpr bool furtherInstances() {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    int processEditorEvent(void* editorHandle, int event, void* param) {
        return processEditorEvent_(editorHandle, event, param);
    }
    // The optional LineState export (see host.h): whether the module has it, and the state of
    // an editor at the start of a line its last refresh parsed (false when there is none).
    bool hasLineState() const { return lineState_ != nullptr; }
    bool lineState(void* editorHandle, long line, std::string& state) const;
    // The absolute path handed to the plug-in as its module path (in colorSetFolder if given).
    const std::string& modulePath() const { return modulePath_; }

    // Only load() makes modules; the key keeps everyone else out.
    class Key {
        friend class PluginModule;
        Key() = default;
    };
    explicit PluginModule(Key) {}

private:
    void* handle_ = nullptr;
    SetStartupInfoFn setStartupInfo_ = nullptr;
    OpenPluginFn openPlugin_ = nullptr;
    ClosePluginFn closePlugin_ = nullptr;
    ProcessEditorEventFn processEditorEvent_ = nullptr;
    ExitKESTRELFn exitKestrel_ = nullptr;
    LineStateFn lineState_ = nullptr;
    HostStartupInfo startup_{};
    std::string modulePath_;
    bool started_ = false;
};

// The module kestrel loads when no --plugin is given: ../lib/prismel.so beside the binary.
std::string defaultPluginPath();

}  // namespace kestrel

#endif
