// Jobs' output written in their order (see ordered_output.h).
#include "kestrel/ordered_output.h"

namespace kestrel {

// Passes blocks from workers to a writer through per-job queues under one mutex and condition
// variable. Workers call takeJob, append and finish; drain, run for each job in order, advances
// writing_, which releases waiting workers.
OrderedOutput::OrderedOutput(size_t jobs, size_t ahead, size_t heldBytes)
    : jobs_(jobs), ahead_(ahead), heldBytes_(heldBytes) {}

bool OrderedOutput::takeJob(size_t& job) {
    std::unique_lock lock(mutex_);
    // With ahead_ 2 and writing_ 0, jobs 0 and 1 are handed out; job 2 waits until writing_ is 1.
    changed_.wait(lock, [&] { return nextJob_ >= jobs_.size() || nextJob_ < writing_ + ahead_; });
    if (nextJob_ >= jobs_.size()) return false;
    job = nextJob_++;
    return true;
}

void OrderedOutput::append(size_t job, std::string_view block) {
    std::unique_lock lock(mutex_);
    // The job being written never waits: the writer takes its blocks.
    changed_.wait(lock, [&] { return job == writing_ || jobs_[job].heldBytes < heldBytes_; });
    Job& j = jobs_[job];
    // The limit is tested before adding, so a held job can pass it by up to one block.
    j.blocks.emplace_back(block);
    j.heldBytes += block.size();
    changed_.notify_all();
}

void OrderedOutput::finish(size_t job) {
    std::lock_guard lock(mutex_);
    jobs_[job].finished = true;
    changed_.notify_all();
}

void OrderedOutput::drain(size_t job, const std::function<void(std::string_view)>& write) {
    std::unique_lock lock(mutex_);
    writing_ = job;
    changed_.notify_all();
    Job& j = jobs_[job];
    for (;;) {
        changed_.wait(lock, [&] { return !j.blocks.empty() || j.finished; });
        // An empty queue here means finished: blocks queued before finish() still go out.
        if (j.blocks.empty()) break;
        std::string block = std::move(j.blocks.front());
        j.blocks.pop_front();
        j.heldBytes -= block.size();
        changed_.notify_all();
        // Unlocked so that workers can append during a slow write.
        lock.unlock();
        write(block);
        lock.lock();
    }
    // Later jobs may start now.
    writing_ = job + 1;
    changed_.notify_all();
}

}  // namespace kestrel
