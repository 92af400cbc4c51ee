// A mapped file's lines and pages (see file_lines.h).
#include "kestrel/file_lines.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "kestrel/cat_paging.h"
#include "kestrel/line_stream.h"
#include "tools/options/available_cores.h"

namespace kestrel {
namespace {

// Files are indexed in pieces of about this size, one per thread.
constexpr size_t kIndexPieceBytes = 4u << 20;

}  // namespace

FileLines::FileLines(const char* data, size_t size) : data_(data), size_(size) {
    const size_t pieces = std::clamp<size_t>(size / kIndexPieceBytes, 1,
                                             static_cast<size_t>(tool_options::availableCores()));
    std::vector<std::vector<size_t>> starts(pieces);
    std::vector<char> fit(pieces, 0);
    auto index = [&](size_t i) {
        fit[i] = indexPiece(size * i / pieces, size * (i + 1) / pieces, starts[i]);
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < pieces; ++i) {
        try {
            threads.emplace_back(index, i);
        } catch (const std::system_error&) {
            index(i);  // no thread for it (a limit on the process's threads): done here
        }
    }
    index(0);
    for (std::thread& thread : threads) thread.join();
    if (std::find(fit.begin(), fit.end(), 0) != fit.end()) return;
    for (const std::vector<size_t>& piece : starts)
        starts_.insert(starts_.end(), piece.begin(), piece.end());
    starts_.push_back(size);
    fits_ = true;
}

std::string_view FileLines::text(long n) const {
    std::string_view whole = wholeLine(n);
    if (whole.empty() || whole.back() != '\n') return whole;
    whole.remove_suffix(1);
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    return whole;
}

bool FileLines::indexPiece(size_t from, size_t to, std::vector<size_t>& starts) const {
    // A line the stream cuts is found within its first kLineHeadBytes + 2 bytes.
    const size_t reach = kLineHeadBytes + 2;
    size_t at = from;
    if (from > 0) {
        const size_t rest = size_ - (from - 1);
        const void* newline = std::memchr(data_ + from - 1, '\n', std::min(rest, reach));
        if (newline == nullptr) return rest <= reach;
        at = static_cast<size_t>(static_cast<const char*>(newline) - data_) + 1;
    }
    starts.reserve((to - from) / 32 + 1);  // about the lines of source code
    while (at < to) {
        starts.push_back(at);
        const size_t rest = size_ - at;
        const void* newline = std::memchr(data_ + at, '\n', std::min(rest, reach));
        if (newline == nullptr && rest > kLineHeadBytes) return false;
        const size_t end =
            newline ? static_cast<size_t>(static_cast<const char*>(newline) - data_) + 1 : size_;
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

}  // namespace kestrel
