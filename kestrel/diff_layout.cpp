// Reading the shape of a diff (see diff_layout.h).
#include "kestrel/diff_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace kestrel {
namespace {

// The first lines looked at to tell a diff; git log -p has a commit message before its first.
constexpr long kSniffLines = 400;
// A line of more tokens than this is not compared word by word (the table is tokens squared).
constexpr size_t kMaxTokens = 500;
// A removed line is paired with one of the next few added lines, the likest, when at least this
// share of their bytes is common.
constexpr long kPairLookahead = 8;
constexpr double kPairLikeness = 0.4;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "b/src/x.c\t2024-01-01 ..." -> "src/x.c"
std::string pathOf(std::string_view text) {
    text = text.substr(0, std::min(text.find('\t'), text.size()));
    if (startsWith(text, "a/") || startsWith(text, "b/")) text.remove_prefix(2);
    return std::string(text);
}

// at is where the digits of a line number stopped and may be npos, which the size test turns into
// the default. from_chars leaves value alone when no number follows the comma, so that gives the
// default too.
long countAfter(std::string_view text, size_t at, long otherwise) {
    long value = otherwise;
    if (at < text.size() && text[at] == ',') {
        std::from_chars(text.data() + at + 1, text.data() + text.size(), value);
    }
    return value;
}

// "@@ -a,b +c,d @@": the old and new line counts (1 when left out).
bool hunkCounts(std::string_view text, long& oldCount, long& newCount) {
    // For "@@ -10,7 +12 @@" the old digits stop at the comma, which gives 7, and the new ones stop
    // at a blank, which gives 1. The starting line numbers are skipped, not read.
    if (!startsWith(text, "@@ -")) return false;
    const size_t plus = text.find(" +", 4);
    if (plus == std::string_view::npos) return false;
    const size_t oldComma = text.find_first_not_of("0123456789", 4);
    const size_t newComma = text.find_first_not_of("0123456789", plus + 2);
    oldCount = countAfter(text, oldComma, 1);
    newCount = countAfter(text, newComma, 1);
    return true;
}

struct Token {
    size_t begin, end;
};

std::vector<Token> tokensOf(std::string_view text) {
    // Bytes from 0x80 up count as word characters, so a multibyte UTF-8 character is never split
    // between tokens. Every other character is a token of its own, except that blanks are joined:
    // "a  += b1" gives "a", "  ", "+", "=", " ", "b1". The tokens cover the text without gaps,
    // which the merging of ranges in compareLines relies on.
    auto word = [](unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; };
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    std::vector<Token> tokens;
    for (size_t i = 0; i < text.size();) {
        size_t end = i + 1;
        const auto c = static_cast<unsigned char>(text[i]);
        if (word(c)) {
            while (end < text.size() && word(static_cast<unsigned char>(text[end]))) ++end;
        } else if (blank(c)) {
            while (end < text.size() && blank(static_cast<unsigned char>(text[end]))) ++end;
        }
        tokens.push_back({i, end});
        i = end;
    }
    return tokens;
}

// The tokens of a and b that are not in their longest common subsequence, as byte ranges, and
// the share of bytes the two have in common.
struct Comparison {
    std::vector<TextMatch> changedA, changedB;
    double likeness = 0;
};

// Fills a table from the ends of both lines backwards, then walks it forwards to collect the
// tokens left out of the common sequence. Matches weigh their bytes, not one each. "int a;" and
// "int b;" share "int", the blank and ";", 5 bytes, so the likeness is 2 * 5 / 12, about 0.83, and
// the range 4 to 5 is marked in both.
Comparison compareLines(std::string_view a, std::string_view b) {
    Comparison result;
    const std::vector<Token> ta = tokensOf(a), tb = tokensOf(b);
    // The likeness stays 0 here, below the pairing threshold, so such a line finds no partner and
    // gets no marks.
    if (ta.size() > kMaxTokens || tb.size() > kMaxTokens || a.empty() || b.empty()) return result;
    auto same = [&](size_t i, size_t j) {
        return a.substr(ta[i].begin, ta[i].end - ta[i].begin) ==
               b.substr(tb[j].begin, tb[j].end - tb[j].begin);
    };
    const size_t n = ta.size(), m = tb.size();
    // Bytes in common from (i, j) to the ends.
    std::vector<uint32_t> common((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t& { return common[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            at(i, j) = same(i, j)
                           ? at(i + 1, j + 1) + static_cast<uint32_t>(ta[i].end - ta[i].begin)
                           : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    result.likeness = 2.0 * at(0, 0) / static_cast<double>(a.size() + b.size());
    auto mark = [](std::vector<TextMatch>& ranges, const Token& t) {
        // Neighbouring changed tokens grow one range instead of making several.
        if (!ranges.empty() && ranges.back().end == t.begin)
            ranges.back().end = t.end;
        else
            ranges.push_back({t.begin, t.end});
    };
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && same(i, j)) {
            ++i;
            ++j;
        } else if (j >= m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
            mark(result.changedA, ta[i++]);
        } else {
            mark(result.changedB, tb[j++]);
        }
    }
    return result;
}

}  // namespace

// A fitting file name settles it without reading a line. Otherwise "--- " counts only when "+++ "
// is on the very next line, since a line of dashes alone is common in ordinary text.
bool DiffLayout::looksLikeDiff(LineSource& lines, std::string_view fileName) {
    for (std::string_view suffix : {".diff", ".patch"}) {
        if (fileName.size() > suffix.size() && fileName.ends_with(suffix)) return true;
    }
    bool minus = false;
    for (long n = 0; n < kSniffLines; ++n) {
        auto text = lines.line(n);
        if (!text) return false;
        if (startsWith(*text, "diff --git ") || (minus && startsWith(*text, "+++ "))) return true;
        minus = startsWith(*text, "--- ");
    }
    return false;
}

void DiffLayout::startFile(std::string name) {
    files_.push_back({std::move(name), {}});
    fileNamed_ = false;
}

// Pairs the removed lines of a run with its added lines and stores the changed bytes of both. next
// moves past each chosen line, so pairs keep their order and an added line is used once at most; a
// removed line without a partner leaves next where it is.
void DiffLayout::finishRun() {
    size_t next = 0;
    for (long removed : removedRun_) {
        // The leading '-' or '+' is cut off, so the stored ranges count from the start of the
        // code, not of the diff line.
        const std::string_view a = lines_.line(removed).value_or("").substr(1);
        double best = kPairLikeness;
        std::optional<Comparison> chosen;
        size_t chosenAt = 0;
        for (size_t k = next; k < addedRun_.size() && k < next + kPairLookahead; ++k) {
            const std::string_view b = lines_.line(addedRun_[k]).value_or("").substr(1);
            Comparison c = compareLines(a, b);
            // best starts at the threshold and must be exceeded, so of equally like lines the
            // earliest wins.
            if (c.likeness > best) {
                best = c.likeness;
                chosen = std::move(c);
                chosenAt = k;
            }
        }
        if (!chosen) continue;
        if (!chosen->changedA.empty()) changed_[removed] = std::move(chosen->changedA);
        if (!chosen->changedB.empty()) changed_[addedRun_[chosenAt]] = std::move(chosen->changedB);
        next = chosenAt + 1;
    }
    removedRun_.clear();
    addedRun_.clear();
}

// Must be given the lines in order, each once: the line's number is taken from the size of info_.
void DiffLayout::scanLine(std::string_view text) {
    const long n = static_cast<long>(info_.size());
    DiffLineInfo info;
    // The counts from the hunk header decide what is code. A removed line "-- x" appears as "---
    // x" and would be taken for a file header if only its prefix were looked at.
    const bool inHunk = oldLeft_ > 0 || newLeft_ > 0;
    // A wholly empty line inside a hunk is taken as an empty context line.
    const char first = text.empty() ? ' ' : text[0];
    if (inHunk && (first == ' ' || first == '-' || first == '+')) {
        File& file = files_.back();
        info.kind = first == ' '   ? DiffLineKind::Context
                    : first == '-' ? DiffLineKind::Removed
                                   : DiffLineKind::Added;
        info.file = static_cast<int>(files_.size()) - 1;
        // Code lines are numbered through all hunks of a file, with removed, added and context
        // lines in one sequence; diffLines maps them back to lines of the diff.
        info.codeLine = static_cast<long>(file.diffLines.size());
        file.diffLines.push_back(n);
        // A context line uses up both counts. After "@@ -1,2 +1,2 @@" the lines ' ', '-', '+' take
        // them from 2 and 2 to 1 and 1, 0 and 1, then 0 and 0, which ends the hunk.
        if (first != '+') --oldLeft_;
        if (first != '-') --newLeft_;
        // A removed line after added ones begins a new change, so the earlier run is paired before
        // this line joins.
        if (first == '-' && !addedRun_.empty()) finishRun();
        if (first == ' ') finishRun();
        if (first == '-') removedRun_.push_back(n);
        if (first == '+') addedRun_.push_back(n);
    } else if (inHunk && first == '\\') {
        info.kind = DiffLineKind::Other;  // "\ No newline at end of file"
    } else {
        finishRun();
        // Any other line ends the hunk, even when its counts are not used up.
        oldLeft_ = newLeft_ = 0;
        long oldCount = 0, newCount = 0;
        if (hunkCounts(text, oldCount, newCount)) {
            info.kind = DiffLineKind::HunkHeader;
            if (files_.empty()) startFile("");
            oldLeft_ = oldCount;
            newLeft_ = newCount;
        } else if (startsWith(text, "diff --git ")) {
            info.kind = DiffLineKind::FileHeader;
            // pathOf drops the "b/" that substr leaves in front. Without a match the name stays
            // empty until a "+++ " line supplies it.
            const size_t b = text.rfind(" b/");
            startFile(b == std::string_view::npos ? std::string() : pathOf(text.substr(b + 1)));
        } else if (startsWith(text, "--- ")) {
            info.kind = DiffLineKind::FileHeader;
            // Plain diff -u: a new file starts here unless "diff --git" started it.
            if (files_.empty() || fileNamed_ || n == 0 ||
                info_.back().kind != DiffLineKind::FileHeader)
                startFile(pathOf(text.substr(4)));
        } else if (startsWith(text, "+++ ")) {
            info.kind = DiffLineKind::FileHeader;
            if (files_.empty()) startFile("");
            const std::string path = pathOf(text.substr(4));
            // A deleted file has /dev/null here and keeps the name it got from an earlier header.
            if (path != "/dev/null") files_.back().name = path;
            // From now on the next "--- " header starts another file.
            fileNamed_ = true;
        } else {
            for (std::string_view header : {"index ", "new file", "deleted file", "similarity",
                                            "rename ", "old mode", "new mode", "Binary files"}) {
                if (startsWith(text, header)) info.kind = DiffLineKind::FileHeader;
            }
        }
    }
    info_.push_back(info);
}

// Reads beyond n while a run is open, because the changed bytes of a line are known only once its
// whole run has been paired.
void DiffLayout::scanTo(long n) {
    while (static_cast<long>(info_.size()) <= n || !addedRun_.empty() || !removedRun_.empty()) {
        auto text = lines_.line(static_cast<long>(info_.size()));
        if (!text) {
            finishRun();  // the end of what has come
            return;
        }
        // A run closes at the first line that is neither added nor removed.
        const bool inRun = !addedRun_.empty() || !removedRun_.empty();
        // The closing line itself is left for a later scan. An empty line goes on to scanLine,
        // which closes the run as well.
        if (inRun && static_cast<long>(info_.size()) > n && !text->empty() && (*text)[0] != '-' &&
            (*text)[0] != '+') {
            finishRun();
            return;
        }
        scanLine(*text);
    }
}

DiffLineInfo DiffLayout::info(long n) {
    if (n < 0) return {};
    scanTo(n);
    return n < static_cast<long>(info_.size()) ? info_[static_cast<size_t>(n)] : DiffLineInfo{};
}

// Does not scan, so it finds only code lines that info or changedBytes has already reached.
std::optional<long> DiffLayout::diffLineOf(int file, long codeLine) const {
    if (file < 0 || file >= static_cast<int>(files_.size()) || codeLine < 0) return std::nullopt;
    const std::vector<long>& lines = files_[static_cast<size_t>(file)].diffLines;
    if (codeLine >= static_cast<long>(lines.size())) return std::nullopt;
    return lines[static_cast<size_t>(codeLine)];
}

// Empty also for a line whose partner differs only by what it adds. The span points into changed_
// and owns nothing.
std::span<const TextMatch> DiffLayout::changedBytes(long n) {
    scanTo(n);
    auto found = changed_.find(n);
    if (found == changed_.end()) return {};
    return found->second;
}

}  // namespace kestrel
