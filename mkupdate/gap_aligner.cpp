// A shortest-path table over (old bytes used, new bytes made, kind of the last command): a step
// that continues the last command's kind costs only its literal, a step of another kind also pays
// for a new command. Backtracking through the stored choices gives the commands.
#include "mkupdate/gap_aligner.h"

#include <algorithm>

#include "applier/patch_command.h"

namespace mkupdate {
namespace {

enum Step : uint8_t {
    StepCopy,
    StepReplace,
    StepInsert,
    StepSkip,
    StepCount,
    StepNone = StepCount
};
constexpr uint8_t kKindOf[StepCount] = {applier::PatchCopy, applier::PatchReplace,
                                        applier::PatchInsert, applier::PatchSkip};
constexpr uint32_t kUnreached = UINT32_MAX / 2;

constexpr uint32_t commandPrice(const PatchPrices &prices, uint8_t kind) {
    return prices.command[applier::PatchKindIndex(kind)];
}

// Where the cheapest path through the table ends: an old position of the last column and the
// kind of the last step, StepNone when the gap needs no command at all.
struct GapEnd {
    size_t i;
    int s;
};

// The table of one gap, (m + 1) x (n + 1) cells. Per cell: the cost of ending in each kind, the
// kind each of those steps came from, and the cheapest of the costs with its kind. A step of kind
// s into a cell comes from the source cell's own s (no new command) or from its cheapest kind plus
// a command. The storage stays with the thread from gap to gap.
class AlignTable {
public:
    AlignTable(size_t m, size_t n, const PatchPrices &prices)
        : m_(m), n_(n), width_(n + 1), prices_(prices) {
        thread_local std::vector<uint32_t> costTable, cheapestTable;
        thread_local std::vector<uint8_t> fromTable, cheapestKindTable;
        const size_t cells = (m + 1) * width_;
        costTable.resize(cells * StepCount);
        fromTable.resize(cells * StepCount);
        cheapestTable.resize(cells);
        cheapestKindTable.resize(cells);
        // Plain pointers: a thread_local vector reached through its wrapper on every step is slow.
        cost_ = costTable.data();
        cheapest_ = cheapestTable.data();
        from_ = fromTable.data();
        cheapestKind_ = cheapestKindTable.data();
        for (int s = 0; s < StepCount; ++s) newCommand_[s] = commandPrice(prices, kKindOf[s]);
    }

    // Fills every cell: row 0 is reached by Insert alone, column 0 by Skip alone, and every inner
    // cell by all four kinds.
    void fill(const uint8_t *old, const uint8_t *neu) {
        // On the edges the kinds that cannot reach them start unreached.
        std::fill(cost_, cost_ + width_ * StepCount, kUnreached);
        for (size_t i = 1; i <= m_; ++i)
            std::fill(cost_ + i * width_ * StepCount, cost_ + (i * width_ + 1) * StepCount,
                      kUnreached);
        cheapest_[0] = 0;  // the start: whatever comes first is a new command
        cheapestKind_[0] = StepNone;
        for (size_t j = 1; j <= n_; ++j) {
            step(j, j - 1, StepInsert, prices_.of[neu[j - 1]], true);
            settle(j);
        }
        for (size_t i = 1; i <= m_; ++i) fillRow(i, old[i - 1], neu);
    }

    // The cheapest end: the far corner, or with an open end any old position of the last column.
    GapEnd chooseEnd(bool openEnd) const {
        GapEnd end{m_, StepNone};
        uint32_t best = kUnreached;
        for (size_t i = openEnd ? 0 : m_; i <= m_; ++i) {
            for (int s = 0; s < StepCount; ++s) {
                if (cost_[at(i, n_, s)] < best) {
                    best = cost_[at(i, n_, s)];
                    end = {i, s};
                }
            }
        }
        return end;
    }

    // The commands of the path that ends at `end`, walked back to the start through the stored
    // choices and merged into runs of one kind.
    std::vector<GapCommand> backtrack(GapEnd end) const {
        std::vector<GapCommand> commands;
        size_t i = end.i, j = n_;
        for (int s = end.s; s != StepNone;) {
            if (!commands.empty() && commands.back().kind == kKindOf[s]) {
                ++commands.back().length;
            } else {
                commands.push_back({kKindOf[s], 1});
            }
            const int previous = from_[at(i, j, s)];
            if (s != StepInsert) --i;
            if (s != StepSkip) --j;
            s = previous;
        }
        std::reverse(commands.begin(), commands.end());
        return commands;
    }

private:
    size_t at(size_t i, size_t j, int s) const { return (i * width_ + j) * StepCount + size_t(s); }

    // Row i, whose old byte is o: column 0 by Skip, then every cell by the four kinds.
    void fillRow(size_t i, uint8_t o, const uint8_t *neu) {
        const size_t row = i * width_;
        step(row, row - width_, StepSkip, 0, true);
        settle(row);
        for (size_t j = 1; j <= n_; ++j) {
            const size_t cell = row + j, diagonal = cell - width_ - 1;
            const uint32_t price = prices_.of[neu[j - 1]];
            step(cell, diagonal, StepCopy, 0, o == neu[j - 1]);
            step(cell, diagonal, StepReplace, price, true);
            step(cell, cell - 1, StepInsert, price, true);
            step(cell, cell - width_, StepSkip, 0, true);
            settle(cell);
        }
    }

    // One step of kind s into cell from source, without branches: fillRow runs it over every
    // cell of the gap, and which kind wins is close to random.
    void step(size_t cell, size_t source, int s, uint32_t price, bool allowed) {
        const uint32_t same = cost_[source * StepCount + size_t(s)];
        const uint32_t fresh = cheapest_[source] + newCommand_[s];
        const bool keep = same <= fresh;
        cost_[cell * StepCount + size_t(s)] = allowed ? (keep ? same : fresh) + price : kUnreached;
        from_[cell * StepCount + size_t(s)] = keep ? uint8_t(s) : cheapestKind_[source];
    }

    // Records the cell's cheapest kind (the first of equal costs) once its four steps are in.
    void settle(size_t cell) {
        const uint32_t *c = cost_ + cell * StepCount;
        uint32_t best = c[0];
        uint8_t kind = 0;
        for (int s = 1; s < StepCount; ++s) {
            const bool better = c[s] < best;
            best = better ? c[s] : best;
            kind = better ? uint8_t(s) : kind;
        }
        cheapest_[cell] = best;
        cheapestKind_[cell] = kind;
    }

    const size_t m_, n_, width_;
    const PatchPrices &prices_;
    uint32_t newCommand_[StepCount];  // the price of starting a command of each kind
    uint32_t *cost_, *cheapest_;
    uint8_t *from_, *cheapestKind_;
};

}  // namespace

std::vector<GapCommand> alignGap(const uint8_t *old, uint64_t oldLength, const uint8_t *neu,
                                 uint64_t newLength, bool openEnd, const PatchPrices &prices) {
    if (newLength == 0) {
        if (openEnd || oldLength == 0) return {};
        return {{applier::PatchSkip, oldLength}};
    }
    // With no more than three bytes on each side, a copy inside would pay a command or two for
    // at most two bytes: one Replace is the cheapest, or within a few bits of it, and binary
    // patches are mostly such gaps (a changed byte or two of an address).
    if (oldLength == newLength && newLength <= 3) return {{applier::PatchReplace, newLength}};
    AlignTable table(oldLength, newLength, prices);
    table.fill(old, neu);
    return table.backtrack(table.chooseEnd(openEnd));
}

}  // namespace mkupdate
