// One large file painted in chunks on several threads (see chunked_cat.h).
#include "kestrel/chunked_cat.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "kestrel/cat_paging.h"
#include "kestrel/diff_layout.h"
#include "kestrel/editor_window.h"
#include "kestrel/file_lines.h"
#include "kestrel/mapping_fault.h"
#include "kestrel/renderer.h"
#include "kestrel/styled_line.h"

namespace kestrel {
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

    int guardSlot = -1;  // the mapping's guard against the file shrinking (mapping_fault.h)

    ~Impl() {
        unguardMapping(guardSlot);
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
    // Settles chunk at page when the real parse's state there equals the chunk's own: from that
    // page on, the chunk's own pages are the real ones. Checked and settled under one lock, so
    // that the own parse cannot be abandoned (stopOwn) between the two. The real parse does not
    // wait for a guess that is behind it (it would go at the guess's pace), unless claimFreely is
    // off.
    bool settleIfAgrees(size_t chunk, size_t page, const std::string& state) {
        std::unique_lock lock(mutex);
        Chunk& c = chunks[chunk];
        const size_t at = page - c.firstPage;
        if (!claimFreely) waitFor(lock, [&] { return c.states.size() > at || c.abandoned; });
        if (state.empty() || c.abandoned || c.states.size() <= at || c.states[at] != state)
            return false;
        settle(c, page);
        return true;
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
        settle(chunks[chunk], realFrom);
    }
    // With the mutex held.
    void settle(Chunk& c, size_t realFrom) {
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
                                               const CatOptions& options, PluginModule& plugin,
                                               int workers) {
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
    impl.guardSlot = guardMapping(impl.data, impl.size);
    impl.lines.emplace(impl.data, impl.size);
    const FileLines& lines = *impl.lines;
    if (options.chunkLines > 0 && lines.count() <= options.chunkLines) return nullptr;
    if (!lines.fits()) return nullptr;
    impl.tops = pageTops(lines, options.height);
    const size_t chunkBytes =
        std::clamp(impl.size / (2 * static_cast<size_t>(std::clamp(workers, 1, kMostWorkers))),
                   kSmallestChunkBytes, kLargestChunkBytes);
    impl.cut(chunkBytes, options.chunkLines);
    if (impl.chunks.size() < 2) return nullptr;
    HeldLines held(lines);
    held.holdBelow(impl.tops[1]);
    StyledLines decoded(held);
    if (DiffLayout::looksLikeDiff(held, fileName) || DiffLayout::looksLikeDiff(decoded, fileName))
        return nullptr;
    // Last, as it parses 400 lines.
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

bool ChunkedFile::shrank() const { return mappingFaulted(impl_->guardSlot); }

void ChunkedFile::show(PluginWorkers& workers, OutputSink& out, bool& painted) {
    Impl& impl = *impl_;
    const FileLines& lines = *impl.lines;
    const CatOptions& options = options_;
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
            // Equal states mean equal colours from there on.
            if (impl.settleIfAgrees(next, first, refresh(window, plugin, held, top, top + 1, 1)))
                return;
            size_t page = first;
            for (; page < end; ++page) {
                const std::string state = refreshPage(window, plugin, held, page);
                if (page > first && impl.settleIfAgrees(next, page, state)) return;
                impl.lend(next, render(window, renderer, page));
            }
            impl.decide(next, end);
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
