// Worker threads with their own plug-in instances (see plugin_workers.h).
#include "kestrel/plugin_workers.h"

#include <malloc.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "kestrel/editor_window.h"

namespace kestrel {

PluginWorkers::PluginWorkers(PluginModule& first, std::string path, std::string colorSetFolder,
                             int wanted)
    : first_(first),
      path_(std::move(path)),
      colorSetFolder_(std::move(colorSetFolder)),
      count_(std::clamp(wanted, 1, kMostWorkers)) {
    if (count_ < 2) return;
    try {
        firstThread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            handedOver_.wait(lock, [this] { return firstWork_ || closing_; });
            if (!firstWork_) return;
            const auto& work = *firstWork_;
            lock.unlock();
            work(0, first_);
        });
    } catch (const std::system_error&) {
        count_ = 1;  // no thread at all (a limit on the process's threads): one thread, as asked
    }
}

PluginWorkers::~PluginWorkers() {
    if (!firstThread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    handedOver_.notify_all();
    firstThread_.join();
}

void PluginWorkers::run(const std::function<void(int, PluginModule&)>& work,
                        const std::function<void()>& writer, const std::function<void()>& lost) {
    // The workers' painted pages are large and come and go; with the heap grown (and kept) in
    // steps of 64 MB of address space, not 128 KB, the calls that change the mapping, each of
    // which holds up every thread's page faults, drop from 18,600 to 6,100 on 50 MB of 2.6 KB
    // lines (133 to 112 ms; C 10 MB 37 to 34 ms).
    mallopt(M_TOP_PAD, 64 << 20);
    {
        std::lock_guard lock(mutex_);
        firstWork_ = &work;
    }
    handedOver_.notify_all();
    std::vector<std::thread> threads;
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
    if (firstThread_.joinable()) firstThread_.join();
    for (std::thread& thread : threads) thread.join();
}

}  // namespace kestrel
