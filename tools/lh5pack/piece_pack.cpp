// Packing in pieces on several cores (see piece_pack.h).
#include "tools/lh5pack/piece_pack.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lh5/bit_joiner.h"
#include "lh5/block_writer.h"
#include "lh5/framed_file.h"
#include "lh5/piece_encoder.h"

namespace lh5pack {
namespace {

using Bytes = std::vector<uint8_t>;

struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f) std::fclose(f);
    }
};

// A piece on its way: the window before it and the piece itself, then, once a worker is done
// with it, its bits.
struct Piece {
    // The history bytes followed by the piece's own. The worker that took the piece empties it
    // once the piece is encoded.
    Bytes input;
    // How many leading bytes of input are history; 0 for the first piece, which has nothing before
    // it.
    size_t historySize = 0;
    lh5::EncodedPiece encoded;
    // Set under the workers' mutex after encoded is in place, so whoever has waited for it may
    // read encoded without the lock.
    bool done = false;
};

// Threads that encode the pieces handed to them, the oldest first.
class PieceWorkers {
public:
    PieceWorkers(unsigned threads, lh5::Options options) : options_(options) {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
    }
    // Lets the workers finish the piece in hand and stops them; pieces not begun stay undone.
    ~PieceWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread &t : threads_) t.join();
    }
    PieceWorkers(const PieceWorkers &) = delete;
    PieceWorkers &operator=(const PieceWorkers &) = delete;

    // Only the pointer is queued: the caller keeps ownership, and the piece must stay at its
    // address until it is done or the workers are destroyed.
    void Submit(Piece *piece) {
        {
            std::lock_guard lock(mutex_);
            todo_.push_back(piece);
        }
        work_.notify_one();
    }
    void WaitFor(const Piece &piece) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return piece.done; });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return stopping_ || !todo_.empty(); });
            // Tested before the queue is looked at, so a stop abandons waiting pieces and an early
            // return from PackInPieces waits only for those being encoded.
            if (stopping_) return;
            Piece *piece = todo_.front();
            todo_.pop_front();
            lock.unlock();
            const std::span<const uint8_t> all(piece->input);
            lh5::EncodedPiece encoded = lh5::EncodePiece(all.first(piece->historySize),
                                                         all.subspan(piece->historySize), options_);
            // Swapping with an empty vector gives the memory back, which clear() need not do; a
            // finished piece waiting behind a slower one then holds only its bits.
            Bytes().swap(piece->input);
            lock.lock();
            piece->encoded = std::move(encoded);
            piece->done = true;
            // Pieces can finish in any order, so the waiter is woken for each and checks its own
            // piece's flag.
            done_.notify_all();
        }
    }

    lh5::Options options_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Piece *> todo_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Up to size bytes from the file (fewer only at its end or on an error).
Bytes ReadUpTo(std::FILE *in, size_t size) {
    // A short result means the end or an error; callers tell the two apart with ferror.
    Bytes bytes(size);
    bytes.resize(std::fread(bytes.data(), 1, size, in));
    return bytes;
}

}  // namespace

// The calling thread reads, joins and writes while the workers encode. Where the input is cut
// depends on the piece size alone, and the bits are joined in input order, so the number of
// threads does not alter the stream.
bool PackInPieces(const std::string &inPath, const std::string &outPath,
                  const PieceOptions &options, std::string *error) {
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(inPath.c_str(), "rb"));
    if (!in) {
        if (error) *error = inPath + ": " + std::strerror(errno);
        return false;
    }
    lh5::FramedFile out;  // removed unless closed whole
    if (!out.Open(outPath, error)) return false;
    auto failed = [&](const std::string &why) {
        if (error) *error = inPath + ": " + why;
        return false;
    };
    auto sink = [&](const uint8_t *data, size_t size) { out.Write(data, size); };

    const size_t pieceSize = std::max(options.pieceSize, size_t(lh5::kWindowSize));
    Bytes first = ReadUpTo(in.get(), pieceSize);
    Bytes second = first.size() == pieceSize ? ReadUpTo(in.get(), pieceSize) : Bytes();
    if (std::ferror(in.get())) return failed(std::strerror(errno));
    uint64_t bytesIn = first.size() + second.size();
    uint64_t bytesOut = 0;
    // With 512 KiB pieces, 1023 KiB of input ends here, while exactly 1024 KiB goes to the
    // workers.
    if (second.size() < pieceSize) {
        // Under two pieces: nothing to share out.
        lh5::Encoder encoder(options.oneThread, sink);
        encoder.Write(first.data(), first.size());
        encoder.Write(second.data(), second.size());
        encoder.Finish();
        bytesOut = encoder.bytesOut();
    } else {
        lh5::BitJoiner joiner(sink);
        // Declared before the workers, so that they stop before the pieces go.
        std::deque<std::unique_ptr<Piece>> inFlight;
        PieceWorkers workers(options.threads, options.pieces);
        Bytes history;  // the window before the next piece
        auto submit = [&](Bytes bytes) {
            auto piece = std::make_unique<Piece>();
            piece->historySize = history.size();
            piece->input = std::move(history);
            piece->input.insert(piece->input.end(), bytes.begin(), bytes.end());
            const size_t keep = std::min<size_t>(piece->input.size(), lh5::kWindowSize);
            // Copied before Submit, because from then on a worker may empty input at any moment.
            history.assign(piece->input.end() - ptrdiff_t(keep), piece->input.end());
            workers.Submit(piece.get());
            inFlight.push_back(std::move(piece));
        };
        submit(std::move(first));
        submit(std::move(second));
        bool more = true;
        // Bounds the memory held while leaving workers something to take as the oldest piece is
        // awaited: 4 threads allow 8 pieces.
        const size_t maxInFlight = 2 * size_t(std::max(options.threads, 1u));
        while (more || !inFlight.empty()) {
            while (more && inFlight.size() < maxInFlight) {
                Bytes next = ReadUpTo(in.get(), pieceSize);
                if (std::ferror(in.get())) return failed(std::strerror(errno));
                more = next.size() == pieceSize;
                // An input that is an exact multiple of the piece size ends in an empty read,
                // which must not become a piece.
                if (next.empty()) break;
                bytesIn += next.size();
                if (bytesIn > lh5::kMaxFramedSize) return failed(lh5::TooLargeToFrame("the file"));
                submit(std::move(next));
            }
            if (inFlight.empty()) break;
            // Always the oldest piece, since the joiner needs the bits in input order.
            workers.WaitFor(*inFlight.front());
            joiner.Append(inFlight.front()->encoded);
            inFlight.pop_front();
            // The sink returns nothing to the joiner, so a failed write is noticed here, after
            // each piece.
            if (out.Failed(error)) return false;
        }
        joiner.Finish();
        bytesOut = joiner.bytesOut();
    }
    if (bytesOut > lh5::kMaxFramedSize) return failed(lh5::TooLargeToFrame("its compressed data"));
    return out.Close(bytesOut, bytesIn, error);
}

}  // namespace lh5pack
