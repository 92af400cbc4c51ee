// The host's colour grid against a plain model of its rule: each request sets its columns (up to
// its limit) to its attribute, a later request over an earlier one, columns skipped on the way
// held unpainted. The grid takes shortcuts (a request that repeats the row's colour inside the
// part it already covers changes nothing); the model takes none.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kestrel/color_grid.h"

namespace kestrel {
namespace {

struct Request {
    long start;  // -1: clear
    long end;    // inclusive
    uint8_t attribute;
    size_t limit;
};

struct ModelRow {
    std::vector<Cell> cells;
    bool background = false;

    void apply(const Request& r) {
        if (r.start == -1) {
            cells.clear();
            background = false;
            return;
        }
        const long start = std::max(r.start, 0L);
        if (r.end < start || static_cast<size_t>(start) >= r.limit) return;
        const size_t end = std::min(static_cast<size_t>(r.end), r.limit - 1) + 1;
        if (cells.size() < end) cells.resize(end, Cell{0});
        for (size_t i = static_cast<size_t>(start); i < end; ++i)
            cells[i] = static_cast<Cell>(kPainted | r.attribute);
        if ((r.attribute >> 4) != 0) background = true;
    }
};

void send(ColorGrid& grid, long row, const Request& r) {
    if (r.start == -1)
        grid.clear(row);
    else
        grid.paint(row, r.start, r.end, r.attribute, r.limit);
}

void expectSame(const ColorGrid& grid, long line, const ModelRow& model, const char* what) {
    const std::span<const Cell> cells = grid.cells(line);
    EXPECT_EQ(std::vector<Cell>(cells.begin(), cells.end()), model.cells) << what;
    EXPECT_EQ(grid.mayShowBackground(line), model.background) << what;
}

TEST(ColorGrid, PaintsAsEachRequestOverTheOnesBefore) {
    const uint8_t a = 0x07, b = 0x02, c = 0x1E;
    struct Case {
        const char* what;
        std::vector<Request> requests;
    } cases[] = {
        {"the default colour, the line's region in it, a token",
         {{-1, 0, 0, 0}, {0, 79, a, 20}, {0, 19, a, 20}, {4, 7, b, 20}}},
        {"the default colour again over a token", {{0, 79, a, 20}, {4, 7, b, 20}, {2, 9, a, 20}}},
        {"a token at the start, then the first colour inside the rest",
         {{0, 9, a, 20}, {0, 3, b, 20}, {5, 6, a, 20}, {1, 2, a, 20}}},
        {"a short first request, then a longer one of its colour",
         {{0, 3, a, 20}, {0, 12, a, 20}, {6, 8, b, 20}, {7, 12, a, 20}}},
        {"columns skipped before a request are held unpainted", {{5, 8, b, 20}, {0, 2, a, 20}}},
        {"a request past the limit, and one across it", {{0, 9, a, 6}, {7, 9, b, 6}, {3, 30, c, 40}}},
        {"a clear, then the same colour", {{0, 9, a, 20}, {-1, 0, 0, 0}, {2, 4, a, 20}}},
        {"an empty and a reversed request", {{0, 9, a, 20}, {4, 3, b, 20}, {-5, 2, b, 20}}},
        {"a background colour repeated", {{0, 9, c, 20}, {0, 5, c, 20}, {2, 3, a, 20}}},
    };
    ColorGrid grid;
    for (const Case& k : cases) {
        grid.reset(100, 3);
        ModelRow model;
        for (const Request& r : k.requests) {
            send(grid, 1, r);
            model.apply(r);
        }
        expectSame(grid, 101, model, k.what);
        EXPECT_TRUE(grid.cells(100).empty()) << k.what;
    }
}

// Many short sequences drawn from a few colours, columns and limits, so that every shortcut
// meets requests that overlap, repeat, shrink and grow what the row holds.
TEST(ColorGrid, MatchesTheModelOnDrawnSequences) {
    std::mt19937 draw(25);
    const uint8_t colours[] = {0x07, 0x02, 0x1E};
    ColorGrid grid;
    for (int round = 0; round < 3000; ++round) {
        grid.reset(0, 2);
        ModelRow model;
        std::vector<Request> sent;
        const int count = 1 + static_cast<int>(draw() % 8);
        for (int i = 0; i < count; ++i) {
            Request r;
            r.start = draw() % 10 == 0 ? -1 : static_cast<long>(draw() % 16);
            r.end = r.start + static_cast<long>(draw() % 12) - 2;
            r.attribute = colours[draw() % 3];
            r.limit = 4 + draw() % 16;
            send(grid, 1, r);
            model.apply(r);
            sent.push_back(r);
        }
        std::string what = "round " + std::to_string(round) + ":";
        for (const Request& r : sent)
            what += " [" + std::to_string(r.start) + "," + std::to_string(r.end) + " " +
                    std::to_string(r.attribute) + " <" + std::to_string(r.limit) + "]";
        expectSame(grid, 1, model, what.c_str());
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace kestrel
