// The output of jobs done at once (files painted by several workers), written in the jobs'
// order. Each job's output comes in blocks; the first job not yet written goes out as it comes,
// the others are held. Memory stays bounded: a job starts only a few jobs ahead of the one
// being written, and a held job whose blocks outgrow heldBytes waits until it is written.
#ifndef KESTREL_ORDERED_OUTPUT_H
#define KESTREL_ORDERED_OUTPUT_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class OrderedOutput {
public:
    // jobs in all; a job starts at most `ahead` jobs after the one being written.
    OrderedOutput(size_t jobs, size_t ahead, size_t heldBytes);

    // The next job for a worker, once its turn has come; false when every job was taken.
    bool takeJob(size_t& job);
    // Worker side: a block of job's output, and the end of it.
    void append(size_t job, std::string_view block);
    void finish(size_t job);

    // Writer side: passes job's blocks to write as they come and returns once it finished.
    // Jobs are written in order, each once.
    void drain(size_t job, const std::function<void(std::string_view)>& write);

private:
    struct Job {
        std::deque<std::string> blocks;
        size_t heldBytes = 0;
        bool finished = false;
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Job> jobs_;
    size_t nextJob_ = 0;
    size_t writing_ = 0;
    size_t ahead_;
    size_t heldBytes_;
};

}  // namespace kestrel

#endif
