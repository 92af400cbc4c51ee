// The shape of a diff (unified or git format, as diff -u, git diff, git log -p and git show
// write it): which lines are file headers, hunk headers, context, added and removed lines, the
// file each hunk belongs to, and for each removed line and the added line that replaces it (paired
// by likeness within a run of changes) the bytes that changed. Lines are read as far as they are
// asked for; a hunk's line counts say where it ends, so text after it is never taken for code.
#ifndef KESTREL_DIFF_LAYOUT_H
#define KESTREL_DIFF_LAYOUT_H

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/line_source.h"
#include "kestrel/text_search.h"

namespace kestrel {

enum class DiffLineKind : uint8_t { Other, FileHeader, HunkHeader, Context, Added, Removed };

struct DiffLineInfo {
    DiffLineKind kind = DiffLineKind::Other;
    int file = -1;       // the file whose hunk holds the line; -1 outside hunks
    long codeLine = -1;  // code lines (context, added, removed): its number among the file's
};

class DiffLayout {
public:
    explicit DiffLayout(LineSource& lines) : lines_(lines) {}

    // Whether the text is a diff: its name says so (.diff, .patch) or its first lines do.
    static bool looksLikeDiff(LineSource& lines, std::string_view fileName);

    DiffLineInfo info(long n);
    // The name of a file of the diff ("src/x.c" for "+++ b/src/x.c").
    const std::string& fileName(int file) const { return files_[static_cast<size_t>(file)].name; }
    // The diff line of a file's code line; nothing when it is not read yet.
    std::optional<long> diffLineOf(int file, long codeLine) const;
    // The code bytes (after the +, - or blank) of line n that changed against its pair.
    std::span<const TextMatch> changedBytes(long n);

private:
    struct File {
        std::string name;
        std::vector<long> diffLines;  // code line -> diff line
    };
    // Reads on until line n is known and no run of changes is open at it.
    void scanTo(long n);
    void scanLine(std::string_view text);
    void startFile(std::string name);
    void finishRun();

    LineSource& lines_;
    std::vector<DiffLineInfo> info_;
    std::vector<File> files_;
    bool fileNamed_ = false;                   // the current file took its name from "+++"
    long oldLeft_ = 0, newLeft_ = 0;           // lines of the hunk still to come
    std::vector<long> removedRun_, addedRun_;  // the open run of changes
    std::map<long, std::vector<TextMatch>> changed_;
};

}  // namespace kestrel

#endif
