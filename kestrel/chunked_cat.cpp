// One large file painted in chunks on several threads (see chunked_cat.h).
#include "kestrel/chunked_cat.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "kestrel/cat_paging.h"
#include "kestrel/diff_layout.h"
#include "kestrel/editor_window.h"
#include "kestrel/line_stream.h"
#include "kestrel/renderer.h"
#include "kestrel/styled_line.h"

namespace kestrel {
namespace {

// The file's lines as kestrel cat's stream splits them: at "\n", a "\r" before it part of the
// line end, a last line without one.
class FileLines {
public:
    // Stops at the first line longer than kLineHeadBytes (fits() is then false): the stream holds
    // only its head and shows it in pieces, the one-thread path's way. A large file is indexed
    // in pieces on several threads (reading it in is most of the cost).
    FileLines(const char* data, size_t size) : data_(data), size_(size) {
        const size_t pieces =
            std::clamp<size_t>(size / kIndexPieceBytes, 1, static_cast<size_t>(availableCores()));
        std::vector<std::vector<size_t>> starts(pieces);
        std::vector<char> fit(pieces, 0);
        auto index = [&](size_t i) {
            fit[i] = indexPiece(size * i / pieces, size * (i + 1) / pieces, starts[i]);
        };
        std::vector<std::thread> threads;
        for (size_t i = 1; i < pieces; ++i) threads.emplace_back(index, i);
        index(0);
        for (std::thread& thread : threads) thread.join();
        if (std::find(fit.begin(), fit.end(), 0) != fit.end()) return;
        for (const std::vector<size_t>& piece : starts)
            starts_.insert(starts_.end(), piece.begin(), piece.end());
        starts_.push_back(size);
        fits_ = true;
    }
    bool fits() const { return fits_; }
    long count() const { return static_cast<long>(starts_.size()) - 1; }
    std::string_view text(long n) const {
        std::string_view whole = wholeLine(n);
        if (!whole.empty() && whole.back() == '\n') whole.remove_suffix(1);
        if (whole.size() < wholeLine(n).size() && !whole.empty() && whole.back() == '\r')
            whole.remove_suffix(1);
        return whole;
    }
    std::string_view ending(long n) const { return wholeLine(n).substr(text(n).size()); }
    size_t offset(long n) const { return starts_[static_cast<size_t>(n)]; }
    size_t size() const { return size_; }

private:
    std::string_view wholeLine(long n) const {
        const size_t from = starts_[static_cast<size_t>(n)];
        return std::string_view(data_ + from, starts_[static_cast<size_t>(n) + 1] - from);
    }
    // Files are indexed in pieces of about this size, one per thread.
    static constexpr size_t kIndexPieceBytes = 4u << 20;

    // The starts of the lines that begin in bytes from to to - 1 (the line holding `from` is
    // the piece before's); false at a line longer than kLineHeadBytes.
    bool indexPiece(size_t from, size_t to, std::vector<size_t>& starts) const {
        size_t at = from;
        if (from > 0) {
            const size_t rest = size_ - (from - 1);
            const void* newline =
                std::memchr(data_ + from - 1, '\n', std::min(rest, kLineHeadBytes + 2));
            if (newline == nullptr) return rest <= kLineHeadBytes + 2;
            at = static_cast<size_t>(static_cast<const char*>(newline) - data_) + 1;
        }
        starts.reserve((to - from) / 32 + 1);  // about the lines of source code
        while (at < to) {
            starts.push_back(at);
            const size_t rest = size_ - at;
            const void* newline = std::memchr(data_ + at, '\n', std::min(rest, kLineHeadBytes + 2));
            if (newline == nullptr && rest > kLineHeadBytes) return false;
            const size_t end =
                newline ? static_cast<size_t>(static_cast<const char*>(newline) - data_) + 1
                        : size_;
            size_t length = end - at;
            if (newline != nullptr) {
                --length;
                if (length > 0 && data_[end - 2] == '\r') --length;
            }
            if (length > kLineHeadBytes) return false;
            at = end;
        }
        return true;
    }

    const char* data_;
    size_t size_;
    std::vector<size_t> starts_;  // of every line, then the file's size
    bool fits_ = false;
};

// The lines an editor may read: those below the end of the page it shows, as the one-thread
// path holds them (the plug-in's parse stops at the first line it is refused).
class HeldLines final : public LineSource {
public:
    explicit HeldLines(const FileLines& lines) : lines_(lines) {}
    void holdBelow(long end) { end_ = end; }
    std::optional<std::string_view> line(long n) override {
        if (n < 0 || n >= end_) return std::nullopt;
        return lines_.text(n);
    }

private:
    const FileLines& lines_;
    long end_ = 0;
};

// The pages of the one-thread path: `rows` lines, or fewer once kPageBytes of text are held.
std::vector<long> pageTops(const FileLines& lines, long rows) {
    std::vector<long> tops;
    for (long top = 0; top < lines.count();) {
        tops.push_back(top);
        // Most pages are far below kPageBytes with their line ends: no need to add up lines.
        const long full = std::min(lines.count(), top + rows);
        if (lines.offset(full) - lines.offset(top) < kPageBytes) {
            top = full;
            continue;
        }
        size_t bytes = 0;
        long end = top;
        do {
            bytes += lines.text(end).size();
            ++end;
        } while (end < lines.count() && end - top < rows && bytes < kPageBytes);
        top = end;
    }
    tops.push_back(lines.count());
    return tops;
}

}  // namespace

struct ChunkedFile::Impl {
    int fd = -1;
    const char* data = nullptr;
    size_t size = 0;
    std::optional<FileLines> lines;
    std::vector<long> tops;  // page tops, then the line count

    // One chunk: pages firstPage to endPage - 1. Its own worker's parse starts from a guess;
    // from page realFrom on (once decided) it is the real one, and the pages before it were
    // painted by the real parse of the chunks before ("borrowed").
    struct Chunk {
        size_t firstPage = 0;
        size_t endPage = 0;
        std::vector<std::string> states;  // own state at each page's top line
        std::vector<std::string> pages;   // own painted pages
        bool taken = false;               // its own worker has started it
        bool claimed = false;    // the real parse got there first: it paints the chunk itself
        bool abandoned = false;  // its own parse stopped before the real parse came to it
        bool decided = false;
        size_t realFrom = 0;
        std::vector<std::string> borrowed;
    };
    std::vector<Chunk> chunks;
    std::mutex mutex;
    std::condition_variable changed;
    size_t nextChunk = 0;
    size_t written = 0;  // chunks written out
    size_t ahead = 1;    // chunks a worker may start past the one being written
    int ableWorkers = 1;
    bool claimFreely = true;
    bool givenUp = false;  // no more chunks are started: see decide()
    std::vector<std::string> spareTexts;
    std::atomic<bool> painted{false};

    ~Impl() {
        if (data != nullptr) ::munmap(const_cast<char*>(data), size);
        if (fd >= 0) ::close(fd);
    }

    void cut(size_t chunkBytes, long chunkLines) {
        const size_t pages = tops.size() - 1;
        size_t first = 0;
        for (size_t p = 1; p <= pages; ++p) {
            const bool far =
                chunkLines > 0 ? tops[p] - tops[first] >= chunkLines
                               : lines->offset(tops[p]) - lines->offset(tops[first]) >= chunkBytes;
            if (p == pages || far) {
                Chunk chunk;
                chunk.firstPage = first;
                chunk.endPage = p;
                chunks.push_back(std::move(chunk));
                first = p;
            }
        }
        chunks[0].decided = true;  // the first chunk starts where the file does
    }

    bool takeChunk(size_t& chunk) {
        std::unique_lock lock(mutex);
        for (;;) {
            while (nextChunk < chunks.size() && chunks[nextChunk].claimed) ++nextChunk;
            if (nextChunk >= chunks.size() || givenUp) return false;
            if (nextChunk < written + ahead) break;
            changed.wait(lock);
        }
        chunks[nextChunk].taken = true;
        chunk = nextChunk++;
        return true;
    }
    // Whether the real parse, arriving at chunk, paints it alone: when no worker has started it
    // (they all wait for chunks before it to be settled), there is no guess to wait for. With
    // claimFreely off (--chunk-lines, for tests) it waits for a worker to start the chunk, as
    // long as any other worker can.
    bool claim(size_t chunk) {
        std::unique_lock lock(mutex);
        Chunk& c = chunks[chunk];
        waitFor(lock, [&] { return c.taken || claimFreely || ableWorkers < 2; });
        if (!c.taken) c.claimed = true;
        return c.claimed;
    }
    // A worker that could not load its plug-in instance.
    void lose() {
        std::lock_guard lock(mutex);
        --ableWorkers;
        changed.notify_all();
    }
    template <typename Ready>
    void waitFor(std::unique_lock<std::mutex>& lock, Ready ready) {
        changed.wait(lock, ready);
    }
    // The chunk's own state at the page's top. The real parse does not wait for a guess that is
    // behind it (it would go at the guess's pace): nothing, unless claimFreely is off.
    std::optional<std::string> ownState(size_t chunk, size_t page) {
        std::unique_lock lock(mutex);
        Chunk& c = chunks[chunk];
        const size_t at = page - c.firstPage;
        if (!claimFreely) waitFor(lock, [&] { return c.states.size() > at; });
        if (c.abandoned || c.states.size() <= at) return std::nullopt;
        return c.states[at];
    }
    // Whether the chunk's own parse should stop: the real parse has painted the whole chunk,
    // or (once guessing was given up) it has not come to the chunk yet, which it then paints
    // alone: the chunk is abandoned, and its states are not compared any more.
    bool stopOwn(Chunk& c) {
        std::lock_guard lock(mutex);
        if (c.decided) return c.realFrom >= c.endPage;
        c.abandoned = givenUp;
        return c.abandoned;
    }
    // Painted pages are large (fresh memory for each would be mapped and faulted in anew): the
    // writer gives their strings back for the next pages.
    std::string takeText() {
        std::lock_guard lock(mutex);
        if (spareTexts.empty()) return {};
        std::string text = std::move(spareTexts.back());
        spareTexts.pop_back();
        text.clear();
        return text;
    }
    void giveBack(std::string text) {
        std::lock_guard lock(mutex);
        if (spareTexts.size() < 2 * ahead) spareTexts.push_back(std::move(text));
    }
    // A page the real parse painted in place of chunk's own; the writer takes it at once.
    void lend(size_t chunk, std::string page) {
        std::lock_guard lock(mutex);
        chunks[chunk].borrowed.push_back(std::move(page));
        changed.notify_all();
    }
    void decide(size_t chunk, size_t realFrom) {
        std::lock_guard lock(mutex);
        Chunk& c = chunks[chunk];
        c.realFrom = realFrom;
        c.decided = true;
        // A guess that was wrong for a whole chunk means blocks longer than chunks (a comment
        // or string open to the end): later guesses would be wrong too, and only slow the real
        // parse down. The chunks not started yet it paints alone.
        if (realFrom >= c.endPage && claimFreely) givenUp = true;
        changed.notify_all();
    }
};

std::unique_ptr<ChunkedFile> ChunkedFile::open(const std::string& path, const std::string& fileName,
                                               const CatOptions& options, PluginModule& plugin) {
    if (path == "-" || !plugin.hasLineState() || !options.ranges.empty() ||
        !options.highlights.empty() || options.cursorLine >= 0 ||
        options.render.decorations.changes) {
        return nullptr;
    }
    auto file = std::make_unique<ChunkedFile>(Key(), options, fileName);
    file->impl_ = std::make_unique<Impl>();
    Impl& impl = *file->impl_;
    impl.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (impl.fd < 0 || ::fstat(impl.fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    impl.size = static_cast<size_t>(info.st_size);
    if (options.chunkLines <= 0 && impl.size < 2 * kSmallestChunkBytes) return nullptr;
    if (impl.size == 0) return nullptr;
    void* mapped = ::mmap(nullptr, impl.size, PROT_READ, MAP_PRIVATE, impl.fd, 0);
    if (mapped == MAP_FAILED) return nullptr;
    impl.data = static_cast<const char*>(mapped);
    impl.lines.emplace(impl.data, impl.size);
    const FileLines& lines = *impl.lines;
    if (options.chunkLines > 0 && lines.count() <= options.chunkLines) return nullptr;
    if (!lines.fits()) return nullptr;
    impl.tops = pageTops(lines, options.height);
    HeldLines held(lines);
    held.holdBelow(impl.tops[1]);
    StyledLines decoded(held);
    if (DiffLayout::looksLikeDiff(held, fileName) || DiffLayout::looksLikeDiff(decoded, fileName))
        return nullptr;
    if (options.height > kShortWindow && impl.tops[1] > kShortWindow) {
        const EditorWindow::View view =
            pageView(held, 0, impl.tops[1], options.height, options.render.width);
        int editorId = 1;
        if (!paintsTallWindows(held, plugin, editorId, fileName, view)) return nullptr;
    }
    return file;
}

ChunkedFile::ChunkedFile(Key, const CatOptions& options, std::string fileName)
    : options_(options), fileName_(std::move(fileName)) {}

ChunkedFile::~ChunkedFile() = default;

void ChunkedFile::show(PluginWorkers& workers, OutputSink& out, bool& painted) {
    Impl& impl = *impl_;
    const FileLines& lines = *impl.lines;
    const CatOptions& options = options_;
    const size_t chunkBytes = std::clamp(impl.size / (2 * static_cast<size_t>(workers.count())),
                                         kSmallestChunkBytes, kLargestChunkBytes);
    impl.cut(chunkBytes, options.chunkLines);
    workers.limitTo(static_cast<int>(impl.chunks.size()));
    impl.ahead = static_cast<size_t>(workers.count()) + 1;
    impl.ableWorkers = workers.count();
    impl.claimFreely = options.chunkLines <= 0;

    // One refresh of the editor with the window at page p's top (the page's lines held), or at
    // the single line `line` (a probe of the state there); the state at the window's top.
    auto refresh = [&](EditorWindow& window, PluginModule& plugin, HeldLines& held, long top,
                       long end, long height) {
        held.holdBelow(end);
        window.setView(pageView(held, top, end, height, options.render.width));
        if (window.refresh(plugin) != 0) impl.painted = true;
        std::string state;
        if (!plugin.lineState(&window, top, state)) state.clear();
        return state;
    };
    auto refreshPage = [&](EditorWindow& window, PluginModule& plugin, HeldLines& held,
                           size_t page) {
        return refresh(window, plugin, held, impl.tops[page], impl.tops[page + 1], options.height);
    };
    // The lines of page p as the window holds their colours, as the one-thread path writes them.
    auto render = [&](const EditorWindow& window, Renderer& renderer, size_t page) {
        std::string text = impl.takeText();
        OutputSink sink([&text](std::string_view block) { text.append(block); });
        for (long n = impl.tops[page]; n < impl.tops[page + 1]; ++n) {
            const std::string_view line = lines.text(n);
            std::span<const Cell> cells = window.colors().cells(n);
            if (!window.colors().mayShowBackground(n))
                cells = cells.first(std::min(cells.size(), line.size()));
            renderer.beginLine(sink, LineInfo{n + 1});
            renderer.text(sink, line, cells);
            renderer.endLine(sink, lines.ending(n));
        }
        sink.flush();
        return text;
    };
    // Equal states, both known, mean equal colours from there on.
    auto agree = [](const std::string& a, const std::optional<std::string>& b) {
        return !a.empty() && b && a == *b;
    };

    // The real parse in window has reached chunk `next`: it settles where that chunk's own parse
    // becomes the real one, painting the pages before that itself, and goes on into the chunk
    // after when the whole chunk was its own.
    auto continueInto = [&](EditorWindow& window, PluginModule& plugin, HeldLines& held,
                            Renderer& renderer, size_t next) {
        for (; next < impl.chunks.size(); ++next) {
            const size_t first = impl.chunks[next].firstPage;
            const size_t end = impl.chunks[next].endPage;
            const long top = impl.tops[first];
            if (impl.claim(next)) {
                for (size_t page = first; page < end; ++page) {
                    refreshPage(window, plugin, held, page);
                    impl.lend(next, render(window, renderer, page));
                }
                impl.decide(next, end);
                continue;
            }
            if (agree(refresh(window, plugin, held, top, top + 1, 1), impl.ownState(next, first))) {
                impl.decide(next, first);
                return;
            }
            size_t page = first;
            for (; page < end; ++page) {
                const std::string state = refreshPage(window, plugin, held, page);
                if (page > first && agree(state, impl.ownState(next, page))) break;
                impl.lend(next, render(window, renderer, page));
            }
            impl.decide(next, page);
            if (page < end) return;
        }
    };

    auto work = [&](int, PluginModule& plugin) {
        auto renderer = makeRenderer(options.format, options.render);
        HeldLines held(lines);
        size_t k = 0;
        while (impl.takeChunk(k)) {
            Impl::Chunk& chunk = impl.chunks[k];
            EditorWindow window(static_cast<int>(k) + 1, fileName_, held);
            for (size_t page = chunk.firstPage; page < chunk.endPage && !impl.stopOwn(chunk);
                 ++page) {
                std::string state = refreshPage(window, plugin, held, page);
                std::string text = render(window, *renderer, page);
                std::lock_guard lock(impl.mutex);
                chunk.states.push_back(std::move(state));
                chunk.pages.push_back(std::move(text));
                impl.changed.notify_all();
            }
            bool real = false;
            {
                std::unique_lock lock(impl.mutex);
                impl.waitFor(lock, [&] { return chunk.decided; });
                real = chunk.realFrom < chunk.endPage;
            }
            if (real) continueInto(window, plugin, held, *renderer, k + 1);
            window.close(plugin);
        }
    };

    auto writer = [&] {
        for (size_t k = 0; k < impl.chunks.size(); ++k) {
            Impl::Chunk& chunk = impl.chunks[k];
            // The real parse's pages first, as they come, until it is settled where the chunk's
            // own parse takes over.
            size_t realFrom = 0;
            for (size_t lent = 0;;) {
                std::string text;
                {
                    std::unique_lock lock(impl.mutex);
                    impl.waitFor(lock,
                                 [&] { return chunk.borrowed.size() > lent || chunk.decided; });
                    if (chunk.borrowed.size() == lent) {
                        realFrom = chunk.realFrom;
                        break;
                    }
                    text = std::move(chunk.borrowed[lent++]);
                }
                out.append(text);
                impl.giveBack(std::move(text));
            }
            for (size_t page = realFrom; page < chunk.endPage; ++page) {
                std::string text;
                {
                    std::unique_lock lock(impl.mutex);
                    impl.waitFor(lock, [&] { return chunk.pages.size() > page - chunk.firstPage; });
                    text = std::move(chunk.pages[page - chunk.firstPage]);
                }
                out.append(text);
                impl.giveBack(std::move(text));
            }
            std::lock_guard lock(impl.mutex);
            // The guessed pages before the real parse took over are not needed either.
            chunk.pages.clear();
            chunk.pages.shrink_to_fit();
            chunk.borrowed.clear();
            chunk.borrowed.shrink_to_fit();
            impl.written = k + 1;
            impl.changed.notify_all();
        }
    };
    workers.run(work, writer, [&] { impl.lose(); });
    if (impl.painted) painted = true;
}

}  // namespace kestrel
