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

PluginWorkers::PluginWorkers(PluginModule& first, std::string path, std::string colorSetFolder,
                             int wanted)
    : first_(first),
      path_(std::move(path)),
      colorSetFolder_(std::move(colorSetFolder)),
      count_(std::clamp(wanted, 1, kMostWorkers)) {}

void PluginWorkers::run(const std::function<void(int, PluginModule&)>& work,
                        const std::function<void()>& writer, const std::function<void()>& lost) {
    std::vector<std::thread> threads;
    threads.emplace_back([&] { work(0, first_); });
    for (int n = 1; n < count_; ++n) {
        threads.emplace_back([this, &work, &lost, n] {
            std::string error;
            auto module =
                PluginModule::load(path_, &EditorWindow::control, error, colorSetFolder_, true);
            if (module)
                work(n, *module);
            else
                lost();
        });
    }
    writer();
    for (std::thread& thread : threads) thread.join();
}

}  // namespace kestrel
