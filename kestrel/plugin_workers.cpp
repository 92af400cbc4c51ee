// Worker threads with their own plug-in instances (see plugin_workers.h).
#include "kestrel/plugin_workers.h"

#include <sched.h>

#include <algorithm>
#include <thread>

#include "kestrel/editor_window.h"

namespace kestrel {

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

PluginWorkers::PluginWorkers(PluginModule& first, const std::string& path,
                             const std::string& colorSetFolder, int wanted) {
    modules_.push_back(&first);
    std::string error;
    for (int n = 1; n < std::min(wanted, kMostWorkers); ++n) {
        auto module = PluginModule::load(path, &EditorWindow::control, error, colorSetFolder, true);
        if (!module) break;
        modules_.push_back(module.get());
        owned_.push_back(std::move(module));
    }
}

void PluginWorkers::run(const std::function<void(int, PluginModule&)>& work,
                        const std::function<void()>& writer) {
    std::vector<std::thread> threads;
    for (size_t n = 0; n < modules_.size(); ++n) {
        threads.emplace_back(
            [&work, n, module = modules_[n]] { work(static_cast<int>(n), *module); });
    }
    writer();
    for (std::thread& thread : threads) thread.join();
}

}  // namespace kestrel
