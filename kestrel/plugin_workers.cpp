// Worker threads with their own plug-in instances (see plugin_workers.h).
#include "kestrel/plugin_workers.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <system_error>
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
    // The workers' painted pages are large and come and go; with the heap grown (and kept) in
    // steps of 64 MB of address space, not 128 KB, the calls that change the mapping, each of
    // which holds up every thread's page faults, drop from 18,600 to 6,100 on 50 MB of 2.6 KB
    // lines (133 to 112 ms; C 10 MB 37 to 34 ms).
    mallopt(M_TOP_PAD, 64 << 20);
    std::vector<std::thread> threads;
    threads.emplace_back([&] { work(0, first_); });
    for (int n = 1; n < count_; ++n) {
        try {
            threads.emplace_back([this, &work, &lost, n] {
                std::string error;
                auto module =
                    PluginModule::load(path_, &EditorWindow::control, error, colorSetFolder_, true);
                if (module)
                    work(n, *module);
                else
                    lost();
            });
        } catch (const std::system_error&) {
            // No thread for it (a limit on the process's threads): a worker lost, not a crash.
            lost();
        }
    }
    writer();
    for (std::thread& thread : threads) thread.join();
}

}  // namespace kestrel
