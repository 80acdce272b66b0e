// The dirty-cell map: which cells a rectangle marks, how marked cells merge into rectangles,
// how a cell is listed at two showings and then becomes clean, the alternate mark, and the
// rectangles that reach outside the map or overflow the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graphics/dirty_map.h"
#include "support/library_heap.h"

namespace {

using kalv::test::LibraryHeap;

std::vector<CRect> Build(CDirtyMap& map) {
    std::vector<CRect> rects;
    const std::int32_t n = map.BuildRects();
    for (std::int32_t i = 0; i < n; ++i)
        rects.push_back(map.GetRect(i));
    return rects;
}

class DirtyMapTest : public ::testing::Test {
protected:
    void SetUp() override { map.Init(kDirtyRectCapacity, {8, 8}, {320, 240}); }
    LibraryHeap heap;
    CDirtyMap map;
};

TEST_F(DirtyMapTest, MarkedCellsMergeIntoRectangles) {
    struct Case {
        const char* what;
        std::vector<CRect> marks;
        std::vector<CRect> expected;
        CSize cell = {8, 8};
    } cases[] = {
        {"two cells of one row", {{16, 8, 8, 8}}, {{16, 8, 8, 8}}},
        {"a part of a cell marks the cell", {{1, 1, 9, 9}}, {{8, 8, 8, 8}}},
        {"equal blocks stacked merge", {{16, 8, 8, 8}, {16, 8, 8, 16}}, {{16, 16, 8, 8}}},
        {"different widths stay apart, the upper first",
         {{16, 8, 8, 16}, {24, 8, 8, 8}},
         {{24, 8, 8, 8}, {16, 8, 8, 16}}},
        {"cut at the right and bottom edges", {{40, 40, 300, 220}}, {{24, 24, 296, 216}}},
        {"cut at the left and top edges", {{20, 12, -10, -4}}, {{16, 8, 0, 0}}},
        {"wholly outside", {{8, 8, 400, 0}, {8, 8, -20, 0}}, {}},
        {"cells of 6 x 5", {{5, 5, 7, 4}}, {{6, 10, 6, 0}}, {6, 5}},
        {"cells of 16 x 4, one pixel in", {{1, 1, 15, 3}}, {{16, 4, 0, 0}}, {16, 4}},
        {"cells of 16 x 4, across four", {{2, 2, 15, 3}}, {{32, 8, 0, 0}}, {16, 4}},
    };
    for (const auto& c : cases) {
        map.Init(kDirtyRectCapacity, c.cell, {320, 240});
        for (const CRect& r : c.marks)
            map.MarkRect(r);
        EXPECT_EQ(Build(map), c.expected) << c.what;
    }
}

TEST_F(DirtyMapTest, ACellIsListedAtTwoBuildsAndThenIsClean) {
    map.MarkRect(CRect(16, 8, 8, 8));
    EXPECT_EQ(map.Cell(1, 1), 'P');
    EXPECT_EQ(Build(map).size(), 1u);
    EXPECT_EQ(map.Cell(1, 1), 1);
    EXPECT_EQ(Build(map).size(), 1u) << "a list that is not stale is given again";
    map.MarkRect(CRect(8, 8, 100, 100)); // touches four cells
    const auto second = Build(map);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], CRect(16, 8, 8, 8)) << "cells shown once come first";
    EXPECT_EQ(map.Cell(1, 1), 0);
    EXPECT_EQ(Build(map).size(), 2u);
    map.MarkRect(CRect());
    EXPECT_EQ(Build(map), std::vector<CRect>{CRect(16, 16, 96, 96)});
    map.MarkRect(CRect());
    EXPECT_TRUE(Build(map).empty());
}

TEST_F(DirtyMapTest, TheAlternateMarkIsListedOnlyWhileItIsInUse) {
    map.MarkRectWith(CRect(8, 8, 0, 0), 'A');
    EXPECT_TRUE(Build(map).empty()) << "'A' cells wait while the mark is 'P'";
    map.UseAlternateMark();
    EXPECT_EQ(map.MarkValue(), 'A');
    map.MarkRect(CRect(8, 8, 8, 0));
    EXPECT_EQ(Build(map), std::vector<CRect>{CRect(16, 8, 0, 0)});
    map.MarkRectWith(CRect(8, 8, 0, 8), 'p');
    const auto rects = Build(map);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(map.Records()[1].tag, 0u) << "lowercase marks are listed with tag 0";
}

TEST_F(DirtyMapTest, MoreRectanglesThanTheListHoldsAreCoveredByTheLast) {
    map.Init(4, {8, 8}, {320, 240});
    // A checkerboard of single cells on the first two rows: far more than four rectangles.
    for (int c = 0; c < 40; c += 2) {
        map.MarkRect(CRect(8, 8, static_cast<std::int16_t>(c * 8), 0));
        map.MarkRect(CRect(8, 8, static_cast<std::int16_t>((c + 1) * 8), 8));
    }
    const auto rects = Build(map);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0], CRect(8, 8, 0, 0));
    EXPECT_EQ(rects[3], CRect(312, 16, 8, 0)) << "every further cell lies inside the last";
}

TEST_F(DirtyMapTest, AResizeCoversAPartialLastCell) {
    map.Resize({100, 20});
    EXPECT_EQ(map.Columns(), 13);
    EXPECT_EQ(map.Rows(), 3);
    map.MarkRect(CRect(4, 4, 96, 16));
    EXPECT_EQ(Build(map), std::vector<CRect>{CRect(8, 8, 96, 16)});
}

TEST(DirtyMap, WithoutAListNothingIsBuilt) {
    LibraryHeap heap;
    CDirtyMap map;
    map.Init(0, {8, 8}, {64, 64});
    map.MarkRect(CRect(8, 8, 0, 0));
    EXPECT_EQ(map.BuildRects(), 0);
    EXPECT_EQ(map.Cell(0, 0), 'P') << "the cells stay marked";
    EXPECT_EQ(map.MarkedArea(), 64u);
}

// The reference marking, cell by cell: a cell is marked when it shares a pixel with the part
// of the rectangle inside the map; a rectangle marking any cell adds its whole area.
struct ReferenceMarks {
    std::int32_t columns, rows;
    CSize cell;
    std::vector<std::uint8_t> cells;
    std::uint32_t area = 0;

    ReferenceMarks(CSize cellSize, CSize size)
        : columns((size.width + cellSize.width - 1) / cellSize.width),
          rows((size.height + cellSize.height - 1) / cellSize.height), cell(cellSize),
          cells(static_cast<std::size_t>(columns * rows), 0) {}

    void Mark(const CRect& rect, std::uint8_t value) {
        const std::int32_t left = std::max<std::int32_t>(rect.x, 0);
        const std::int32_t top = std::max<std::int32_t>(rect.y, 0);
        const std::int32_t right = rect.x + rect.width, bottom = rect.y + rect.height;
        bool marked = false;
        // Only the cells from the one holding the top left corner on can share a pixel.
        const std::int32_t lastRow = std::min(rows, std::max(bottom, 0) / cell.height + 1);
        const std::int32_t lastColumn = std::min(columns, std::max(right, 0) / cell.width + 1);
        for (std::int32_t r = top / cell.height; r < lastRow; ++r) {
            for (std::int32_t c = left / cell.width; c < lastColumn; ++c) {
                const std::int32_t x = c * cell.width, y = r * cell.height;
                if (x < right && x + cell.width > left && y < bottom && y + cell.height > top) {
                    cells[static_cast<std::size_t>(r * columns + c)] = value;
                    marked = true;
                }
            }
        }
        if (marked)
            area +=
                static_cast<std::uint32_t>(rect.width) * static_cast<std::uint32_t>(rect.height);
    }
};

// Seeded random rectangles, small and large, inside the map, across its edges and outside it,
// over cells of powers of two and of other sizes: every cell and the marked area as the
// reference marks them.
TEST(DirtyMap, MarkingMatchesTheReferenceOverSeededRectangles) {
    LibraryHeap heap;
    const CSize cellSizes[] = {{8, 8}, {16, 4}, {1, 1}, {6, 5}, {8, 3}};
    for (const CSize cell : cellSizes) {
        std::mt19937 random(1997u + static_cast<std::uint32_t>(cell.width * 31 + cell.height));
        CDirtyMap map;
        const CSize size{318, 203};
        map.Init(16, cell, size);
        ReferenceMarks reference(cell, size);
        for (int i = 0; i < 3000; ++i) {
            const bool small = random() % 4 != 0;
            const auto coordinate = [&](int span) {
                return static_cast<std::int16_t>(static_cast<int>(random() % 400) - span);
            };
            const auto extent = [&] {
                return static_cast<std::int16_t>(small ? random() % 26 : random() % 340);
            };
            const CRect rect(extent(), extent(), coordinate(40), coordinate(60));
            const auto value = static_cast<std::uint8_t>(i % 7 == 0 ? 'A' : 'P' + i % 3);
            map.MarkRectWith(rect, value);
            reference.Mark(rect, value);
        }
        ASSERT_EQ(map.Columns(), reference.columns);
        ASSERT_EQ(map.Rows(), reference.rows);
        for (std::int32_t r = 0; r < reference.rows; ++r) {
            for (std::int32_t c = 0; c < reference.columns; ++c)
                ASSERT_EQ(map.Cell(c, r), reference.cells[std::size_t(r * reference.columns + c)])
                    << "cell " << c << ", " << r << " of cells " << cell.width << " x "
                    << cell.height;
        }
        EXPECT_EQ(map.MarkedArea(), reference.area);
    }
}

} // namespace
