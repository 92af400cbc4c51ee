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
    const size_t m = oldLength, n = newLength, width = n + 1;
    const size_t cells = (m + 1) * width;
    // Per cell: the cost of ending in each kind, and the cheapest of them with its kind. A step of
    // kind s into a cell comes from the source cell's own s (no new command) or from its cheapest
    // kind plus a command.
    thread_local std::vector<uint32_t> costTable, cheapestTable;
    thread_local std::vector<uint8_t> fromTable, cheapestKindTable;
    costTable.resize(cells * StepCount);
    fromTable.resize(cells * StepCount);
    cheapestTable.resize(cells);
    cheapestKindTable.resize(cells);
    // Plain pointers: a thread_local vector reached through its wrapper on every step is slow.
    uint32_t *const cost = costTable.data(), *const cheapest = cheapestTable.data();
    uint8_t *const from = fromTable.data(), *const cheapestKind = cheapestKindTable.data();
    auto at = [&](size_t i, size_t j, int s) { return (i * width + j) * StepCount + size_t(s); };
    // Row 0 is reached by Insert alone, column 0 by Skip alone; the other kinds start unreached
    // there (every inner cell has all four written below).
    std::fill(cost, cost + width * StepCount, kUnreached);
    for (size_t i = 1; i <= m; ++i)
        std::fill(cost + i * width * StepCount, cost + (i * width + 1) * StepCount, kUnreached);
    cheapest[0] = 0;  // the start: whatever comes first is a new command
    cheapestKind[0] = StepNone;
    // One step of kind s into cell from source, without branches: the loop below runs over every
    // cell of the gap, and which kind wins is close to random.
    auto step = [&](size_t cell, size_t source, int s, uint32_t price, bool allowed) {
        const uint32_t same = cost[source * StepCount + size_t(s)];
        const uint32_t fresh = cheapest[source] + prices.command[kKindOf[s] >> 6];
        const bool keep = same <= fresh;
        cost[cell * StepCount + size_t(s)] = allowed ? (keep ? same : fresh) + price : kUnreached;
        from[cell * StepCount + size_t(s)] = keep ? uint8_t(s) : cheapestKind[source];
    };
    auto settle = [&](size_t cell) {
        const uint32_t *c = cost + cell * StepCount;
        uint32_t best = c[0];
        uint8_t kind = 0;
        for (int s = 1; s < StepCount; ++s) {
            const bool better = c[s] < best;
            best = better ? c[s] : best;
            kind = better ? uint8_t(s) : kind;
        }
        cheapest[cell] = best;
        cheapestKind[cell] = kind;
    };
    for (size_t j = 1; j <= n; ++j) {
        step(j, j - 1, StepInsert, prices.of[neu[j - 1]], true);
        settle(j);
    }
    for (size_t i = 1; i <= m; ++i) {
        const size_t row = i * width;
        step(row, row - width, StepSkip, 0, true);
        settle(row);
        const uint8_t o = old[i - 1];
        for (size_t j = 1; j <= n; ++j) {
            const size_t cell = row + j, diagonal = cell - width - 1;
            const uint32_t price = prices.of[neu[j - 1]];
            step(cell, diagonal, StepCopy, 0, o == neu[j - 1]);
            step(cell, diagonal, StepReplace, price, true);
            step(cell, cell - 1, StepInsert, price, true);
            step(cell, cell - width, StepSkip, 0, true);
            settle(cell);
        }
    }
    // Where the gap ends: the far corner, or with an open end any old position.
    size_t endI = m;
    int endS = StepNone;
    uint32_t best = kUnreached;
    for (size_t i = openEnd ? 0 : m; i <= m; ++i) {
        for (int s = 0; s < StepCount; ++s) {
            if (cost[at(i, n, s)] < best) {
                best = cost[at(i, n, s)];
                endI = i;
                endS = s;
            }
        }
    }
    std::vector<GapCommand> commands;
    if (endS == StepNone) return commands;  // nothing to make and nothing to pass over
    size_t i = endI, j = n;
    int s = endS;
    while (s != StepNone) {
        if (!commands.empty() && commands.back().kind == kKindOf[s]) {
            ++commands.back().length;
        } else {
            commands.push_back({kKindOf[s], 1});
        }
        const int previous = from[at(i, j, s)];
        if (s != StepInsert) --i;
        if (s != StepSkip) --j;
        s = previous;
    }
    std::reverse(commands.begin(), commands.end());
    return commands;
}

}  // namespace mkupdate
