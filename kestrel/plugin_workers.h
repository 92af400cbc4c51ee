// Threads that paint at once, each with an instance of the plug-in of its own: the plug-in keeps
// its state in globals and is called on one thread, so every worker gets its own copy of the
// module (see PluginModule::load). The C library gives only a few namespaces to such copies, so
// a run takes the workers it can get, and one worker means the one-thread path.
#ifndef KESTREL_PLUGIN_WORKERS_H
#define KESTREL_PLUGIN_WORKERS_H

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kestrel/plugin_module.h"

namespace kestrel {

// More workers than this gain little (the output is written by one thread), and each costs a
// namespace of the C library, of which it has about 15, fewer as each copy takes static TLS.
inline constexpr int kMostWorkers = 8;

class PluginWorkers {
public:
    // Workers for `wanted` threads (at most kMostWorkers): the first uses `first`, the module
    // loaded already; each other loads an instance of the module at path on its own thread, so
    // that they start in parallel, and does nothing when the C library refuses it one. Work
    // must therefore never wait for a particular worker other than the first.
    // The first worker's thread is started here, and waits for run(): when the process may start
    // no thread, count() is 1 and the caller takes the one-thread path before writing anything.
    PluginWorkers(PluginModule& first, std::string path, std::string colorSetFolder, int wanted);
    ~PluginWorkers();
    PluginWorkers(const PluginWorkers&) = delete;
    PluginWorkers& operator=(const PluginWorkers&) = delete;
    int count() const { return count_; }
    // Starts no more than n workers (at least one): a run with fewer jobs needs no more.
    void limitTo(int n) { count_ = std::clamp(n, 1, count_); }

    // Runs work(worker, module) on one thread per worker, and meanwhile `writer` on the calling
    // thread; returns when all have returned. Only for count() > 1, once. A worker that got no
    // instance, or no thread, calls lost().
    void run(
        const std::function<void(int, PluginModule&)>& work, const std::function<void()>& writer,
        const std::function<void()>& lost = [] {});

private:
    PluginModule& first_;
    std::string path_;
    std::string colorSetFolder_;
    int count_;
    std::thread firstThread_;
    std::mutex mutex_;
    std::condition_variable handedOver_;
    const std::function<void(int, PluginModule&)>* firstWork_ = nullptr;  // set by run()
    bool closing_ = false;  // no run() came: the first thread ends
};

}  // namespace kestrel

#endif
