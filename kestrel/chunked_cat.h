// kestrel cat of one large regular file on several threads. The file's pages (the very pages the
// one-thread path shows, in the same windows) are cut into chunks of whole pages, and each
// worker parses a chunk in an editor of its own plug-in instance. The editor of chunk k > 0
// starts at the chunk's first line, so the plug-in restarts `backparse` lines above it from its
// root state: a guess. The worker of chunk k - 1, whose parse is the real one by then, compares
// its state at the start of chunk k (the plug-in's LineState) with the guess; when they differ
// it goes on parsing into chunk k, page by page, until the states agree at a page's top line.
// The pages before that come from its parse, the rest from chunk k's. Equal states give equal
// colours from there on, so the output is byte for byte that of one thread.
#ifndef KESTREL_CHUNKED_CAT_H
#define KESTREL_CHUNKED_CAT_H

#include <memory>
#include <string>

#include "kestrel/cat_options.h"
#include "kestrel/output_sink.h"
#include "kestrel/plugin_module.h"
#include "kestrel/plugin_workers.h"

namespace kestrel {

// Files smaller than two chunks of the smallest size stay on one thread. Below it the fixed
// costs (the index, the threads, the instances, a guess restarted `backparse` lines above each
// chunk) outweigh the gain; 768 KB chunks made 2 MB files whose guesses never agree (a block
// open to the end) a third slower.
inline constexpr size_t kSmallestChunkBytes = 256u << 10;
// Larger chunks would hold more output while the chunks before them are written.
inline constexpr size_t kLargestChunkBytes = 4u << 20;

class ChunkedFile {
public:
    // The file at path, mapped and cut into pages, when it is worth cutting: a regular file of
    // two chunks at least (or more than options.chunkLines lines), no line longer than a page
    // holds whole, no diff, shown without line ranges, cursor or changes marks, and a plug-in
    // with LineState that paints tall windows, cut for `workers` into two chunks at least.
    // Otherwise null: the one-thread path shows it.
    static std::unique_ptr<ChunkedFile> open(const std::string& path, const std::string& fileName,
                                             const CatOptions& options, PluginModule& plugin,
                                             int workers);
    ~ChunkedFile();
    ChunkedFile(const ChunkedFile&) = delete;
    ChunkedFile& operator=(const ChunkedFile&) = delete;

    // Paints the file on the workers into out; painted: any refresh was answered with a
    // repaint.
    void show(PluginWorkers& workers, OutputSink& out, bool& painted);
    // Whether the file shrank while it was shown: the lost pages were read as zeros.
    bool shrank() const;

    class Key {
        friend class ChunkedFile;
        Key() = default;
    };
    ChunkedFile(Key, const CatOptions& options, std::string fileName);

private:
    struct Impl;
    const CatOptions& options_;
    std::string fileName_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrel

#endif
