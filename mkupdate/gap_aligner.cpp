// A shortest-path table over (old bytes used, new bytes made, kind of the last command): a step
// that continues the last command's kind costs only its literal, a step of another kind also pays
// for a new command. Backtracking through the stored choices gives the commands.
#include "mkupdate/gap_aligner.h"

#include <algorithm>

#include "applier/patch_command.h"

namespace mkupdate {
namespace {

enum Step : uint8_t { StepCopy, StepReplace, StepInsert, StepSkip, StepCount, StepNone = StepCount };
constexpr uint8_t kKindOf[StepCount] = {applier::PatchCopy, applier::PatchReplace, applier::PatchInsert,
                                        applier::PatchSkip};
constexpr uint32_t kUnreached = UINT32_MAX / 2;

}  // namespace

std::vector<GapCommand> alignGap(const uint8_t *old, uint64_t oldLength, const uint8_t *neu,
                                 uint64_t newLength, bool openEnd, const LiteralPrices &prices) {
    if (newLength == 0) {
        if (openEnd || oldLength == 0) return {};
        return {{applier::PatchSkip, oldLength}};
    }
    const size_t m = oldLength, n = newLength, width = n + 1;
    const size_t cells = (m + 1) * width;
    std::vector<uint32_t> cost(cells * StepCount, kUnreached);
    std::vector<uint8_t> from(cells * StepCount, StepNone);
    auto at = [&](size_t i, size_t j, int s) { return (i * width + j) * StepCount + size_t(s); };
    // Cheapest way into cell (i, j) by a step of kind s whose source cell is (pi, pj).
    auto relax = [&](size_t i, size_t j, int s, size_t pi, size_t pj, uint32_t price) {
        uint32_t best = kUnreached;
        uint8_t choice = StepNone;
        if (pi == 0 && pj == 0) {
            best = price + kCommandPrice;
        }
        for (int p = 0; p < StepCount; ++p) {
            const uint32_t c = cost[at(pi, pj, p)];
            if (c >= kUnreached) continue;
            const uint32_t total = c + price + (p == s ? 0 : kCommandPrice);
            if (total < best) {
                best = total;
                choice = uint8_t(p);
            }
        }
        cost[at(i, j, s)] = best;
        from[at(i, j, s)] = choice;
    };
    for (size_t i = 0; i <= m; ++i) {
        for (size_t j = 0; j <= n; ++j) {
            if (i > 0 && j > 0) {
                if (old[i - 1] == neu[j - 1]) relax(i, j, StepCopy, i - 1, j - 1, 0);
                relax(i, j, StepReplace, i - 1, j - 1, prices.of[neu[j - 1]]);
            }
            if (j > 0) relax(i, j, StepInsert, i, j - 1, prices.of[neu[j - 1]]);
            if (i > 0) relax(i, j, StepSkip, i - 1, j, 0);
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
