// Guarded mappings and their SIGBUS handler (see mapping_fault.h).
#include "kestrel/mapping_fault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>

namespace kestrel {
namespace {

// A viewer holds one file at a time, a few while it switches; eight slots leave room.
constexpr int kSlots = 8;

struct GuardedRange {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};
GuardedRange guarded[kSlots];

extern "C" void onBusError(int signal, siginfo_t* info, void*) {
    if (absorbMappingFault(info->si_addr)) return;
    // Not ours: the default action ends the process when the access runs again.
    std::signal(signal, SIG_DFL);
    if (info->si_code <= 0) std::raise(signal);  // sent by kill(), not by an access
}

void installHandlerOnce() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, nullptr);
        return true;
    }();
    (void)installed;
}

}  // namespace

int guardMapping(const void* data, size_t size) {
    installHandlerOnce();
    const auto begin = reinterpret_cast<uintptr_t>(data);
    for (int slot = 0; slot < kSlots; ++slot) {
        GuardedRange& range = guarded[slot];
        uintptr_t free = 0;
        if (range.begin.load() != 0) continue;
        range.end.store(0);
        range.faulted.store(false);
        if (!range.begin.compare_exchange_strong(free, begin)) continue;
        range.end.store(begin + size);
        return slot;
    }
    return -1;
}

void unguardMapping(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    guarded[slot].end.store(0);
    guarded[slot].begin.store(0);
}

bool mappingFaulted(int slot) { return slot >= 0 && slot < kSlots && guarded[slot].faulted.load(); }

bool absorbMappingFault(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (GuardedRange& range : guarded) {
        if (at < range.begin.load() || at >= range.end.load()) continue;
        const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        void* start = reinterpret_cast<void*>(at / page * page);
        // The lost page becomes zeros (no line end in it); the owner maps the file again.
        if (::mmap(start, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
            MAP_FAILED)
            return false;
        range.faulted.store(true);
        return true;
    }
    return false;
}

}  // namespace kestrel
