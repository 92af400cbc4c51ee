// Where `lh5pack -d` puts the decoded bytes: a file written by a second thread, so that the
// decoder goes on while the kernel copies the bytes before into the file (on this machine the
// writes took a fifth of an unpacking run when the decoder waited for them). Bytes are gathered in
// two large chunks; the decoder fills one while the thread writes the other, and waits only when
// the other is still being written. 1 MiB chunks: each hand-over wakes the thread, and with
// 128 KiB chunks the wake-ups and copies added 1.8-2.5 ms to a 20 MB run, with 1 MiB 0.7 ms.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lh5pack {

class BackgroundWriter {
public:
    BackgroundWriter() = default;
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;
    // Stops the thread and closes the file; bytes not yet written may be lost (call Finish).
    ~BackgroundWriter();

    // Opens `path` for writing, emptied, and starts the thread. False with *error set to the
    // system's text for the failure.
    bool Open(const std::string &path, std::string *error);
    // Appends n bytes. False once a write has failed; Finish then gives the reason.
    bool Append(const uint8_t *bytes, size_t n);
    // Writes what is left, stops the thread and closes the file. False with *error set to the
    // system's text when a write or the close failed.
    bool Finish(std::string *error);

private:
    static constexpr size_t kChunkSize = size_t(1) << 20;
    static constexpr unsigned kChunks = 2;

    void WriteChunks();  // the thread's loop
    void HandOver();     // passes the filled chunk to the thread, waits for a free one
    void Stop();

    int fd_ = -1;
    // The chunks, one after the other in one block (see Open).
    struct FreeBlock {
        void operator()(uint8_t *block) const;
    };
    std::unique_ptr<uint8_t, FreeBlock> block_;
    uint8_t *Chunk(uint64_t n) { return block_.get() + (n % kChunks) * kChunkSize; }
    size_t sizes_[kChunks] = {};
    size_t filled_ = 0;  // bytes in the chunk being filled
    std::mutex mutex_;   // guards what follows but the thread
    std::condition_variable changed_;
    uint64_t handed_ = 0;    // chunks passed to the thread
    uint64_t written_ = 0;   // chunks it has written
    bool stopping_ = false;  // no more chunks will come
    int failure_ = 0;        // errno of the first failed write, read once the thread stopped
    bool failed_ = false;    // a write failed; set by the thread under mutex_
    std::thread thread_;
};

}  // namespace lh5pack
