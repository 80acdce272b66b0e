// Line tables and pixel buffers: sizing with a line length, rows over bottom-up memory,
// scrolling by renumbering rows or by copying them, nested locks, the split where a circular
// table wraps, and restoring from the back buffer.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "graphics/graphics_memory.h"
#include "graphics/pixel_buffer.h"
#include "support/library_heap.h"

namespace {

using kalv::test::LibraryHeap;

TEST(LineTable, SizeLeavesMarginsForALineLongerThanTheWidth) {
    struct Case {
        std::int32_t lineLength;
        std::int32_t fixed;
        CSize rows;
        std::int32_t margin;
        std::int32_t extra;
    } cases[] = {
        {0, 0, {320, 240}, 0, 0},
        {336, 0, {320, 241}, 16, 1},
        {100, 0, {320, 240}, 0, 0}, // shorter than the width: no margin before the rows
        {336, 1, {320, 240}, 0, 0}, // a fixed table keeps no margin
    };
    for (const auto& c : cases) {
        CLineTable table;
        table.fixed = c.fixed;
        EXPECT_EQ(table.SetSize({320, 240}, c.lineLength), c.rows) << c.lineLength;
        EXPECT_EQ(table.Margin(), c.margin) << c.lineLength;
        EXPECT_EQ(table.ExtraRows(), c.extra) << c.lineLength;
    }
}

TEST(LineTable, RowsFollowThePitchAndTheStartRow) {
    LibraryHeap heap;
    std::vector<std::uint8_t> pixels(320 * 240);
    CLineTable table;
    table.SetSize({320, 240}, 0);
    table.SetMemory(pixels.data(), -320);
    table.Lock();
    // Bottom-up memory: the first row lies at the end.
    EXPECT_EQ(table.Base(), pixels.data() + 239 * 320);
    EXPECT_EQ(table.Row(0), table.Base());
    EXPECT_EQ(table.Row(1), table.Base() - 320);

    // A block moved from row 10 to row 0 renumbers the rows and moves no pixel.
    pixels[5] = 77;
    table.MoveBlock(CRect(320, 230, 0, 10), CPoint(0, 0));
    EXPECT_EQ(table.Start(), 10);
    EXPECT_EQ(table.Row(10), table.Base()) << "table row 10 shows the first memory row";
    EXPECT_EQ(table.PhysicalRow(10), 0);
    EXPECT_EQ(table.PhysicalRow(9), 239);
    EXPECT_EQ(pixels[5], 77);
    table.MoveBlock(CRect(320, 230, 0, 0), CPoint(0, 10));
    EXPECT_EQ(table.Start(), 0);
    table.MoveBlock(CRect(320, 230, 0, 0), CPoint(0, 10));
    EXPECT_EQ(table.Start(), 230);
    // A sideways move shifts every row by the offset.
    table.MoveBlock(CRect(300, 10, 4, 0), CPoint(0, 0));
    EXPECT_EQ(table.HorizontalOffset(), -4);
    EXPECT_EQ(table.Row(230), table.Base() - 4);
    table.Unlock();
}

TEST(LineTable, OnlyTheLastUnlockForgetsTheRows) {
    LibraryHeap heap;
    CMEM* block = NewGraphicsBlock(16 * 4);
    CLineTable table;
    table.SetSize({16, 4}, 0);
    table.SetMemory(block, 0, 16);
    EXPECT_EQ(table.Rows(), nullptr) << "rows hold only while locked";
    table.Lock();
    table.Lock();
    std::uint8_t* first = table.Row(0);
    EXPECT_EQ(first, BlockBytes(block));
    EXPECT_EQ(table.LockCount(), 2);
    table.Unlock();
    EXPECT_EQ(table.Row(0), first);
    table.Unlock();
    EXPECT_EQ(table.Rows(), nullptr);
    EXPECT_EQ(block->LockCount(), 1) << "the block's own lock only: the table gave its lock back";
    table.Free();
    FreeGraphicsBlock(block);
}

TEST(LineTable, AFixedTableCopiesRowsInTheSafeOrder) {
    LibraryHeap heap;
    std::vector<std::uint8_t> pixels(8 * 6);
    std::iota(pixels.begin(), pixels.end(), 0);
    const std::vector<std::uint8_t> before = pixels;
    CLineTable table;
    table.fixed = 1;
    table.SetSize({8, 6}, 0);
    table.SetMemory(pixels.data(), 8);
    table.Lock();
    // Three rows down by one: copied from the last row up, so nothing is read after it changed.
    table.MoveBlock(CRect(4, 3, 2, 1), CPoint(2, 2));
    for (int r = 2; r <= 4; ++r)
        for (int x = 2; x < 6; ++x)
            EXPECT_EQ(pixels[r * 8 + x], before[(r - 1) * 8 + x]) << r << "," << x;
    EXPECT_EQ(pixels[1 * 8 + 2], before[1 * 8 + 2]);
    // Within one row the move is overlap-safe too.
    table.MoveBlock(CRect(4, 1, 0, 0), CPoint(1, 0));
    EXPECT_EQ(pixels[1], before[0]);
    EXPECT_EQ(pixels[4], before[3]);
    table.Unlock();
}

TEST(LineTable, ARectangleAcrossTheWrapIsSplitInTwo) {
    LibraryHeap heap;
    std::vector<std::uint8_t> pixels(4 * 200);
    CLineTable table;
    table.SetSize({4, 200}, 0);
    table.SetMemory(pixels.data(), 4);
    table.Lock();
    table.MoveBlock(CRect(4, 10, 0, 100), CPoint(0, 0)); // start row 100
    struct Case {
        CRect rect;
        std::int32_t pieces;
        CRect first, second;
    } cases[] = {
        {{4, 20, 0, 90}, 2, {4, 10, 0, 90}, {4, 10, 0, 100}},
        {{4, 10, 0, 100}, 1, {4, 10, 0, 100}, {}},
        {{4, 10, 0, 90}, 1, {4, 10, 0, 90}, {}},
        {{4, 11, 0, 90}, 2, {4, 10, 0, 90}, {4, 1, 0, 100}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(table.SplitAtWrap(c.rect), c.pieces) << c.rect.y << "+" << c.rect.height;
        EXPECT_EQ(table.Piece(0), c.first);
        if (c.pieces == 2) {
            EXPECT_EQ(table.Piece(1), c.second);
        }
    }
    table.Unlock();
}

TEST(PixelBuffer, RestoreCopiesOnlyWhatTheBufferHolds) {
    LibraryHeap heap;
    CPixelBuffer8 back;
    back.SetActive(1, {320, 16, 0});
    ASSERT_EQ(back.active, 1);
    EXPECT_EQ(back.allocatedWidth, 320);
    back.lines.Lock();
    for (int y = 0; y < 16; ++y)
        std::fill(back.lines.Row(y), back.lines.Row(y) + 320, std::uint8_t(y + 1));
    back.lines.Unlock();

    std::vector<std::uint8_t> screen(320 * 16, 0);
    CLineTable target;
    target.SetSize({320, 16}, 0);
    target.SetMemory(screen.data(), 320);
    target.Lock();
    back.RestoreRect(CRect(20, 10, 310, 0), target, 1);
    EXPECT_EQ(screen[309], 0);
    EXPECT_EQ(screen[310], 1);
    EXPECT_EQ(screen[319], 1) << "cut at the buffer's width: 10 pixels a row";
    EXPECT_EQ(screen[9 * 320 + 315], 10);
    EXPECT_EQ(screen[10 * 320 + 315], 0);
    back.RestoreRect(CRect(4, 40, 0, 12), target, 1);
    EXPECT_EQ(screen[15 * 320 + 2], 16) << "cut at the buffer's height";
    back.RestoreRect(CRect(0, 5, 100, 0), target, 1);
    EXPECT_EQ(screen[100], 0) << "an empty rectangle copies nothing";
    target.Unlock();
}

TEST(PixelBuffer, MemoryThatCannotBeHadLeavesTheBufferInactive) {
    LibraryHeap heap(0x10000);
    CPixelBuffer16 deep;
    deep.SetActive(1, {320, 240, 0});
    EXPECT_EQ(deep.active, 0);
    EXPECT_EQ(deep.memory, nullptr);
    EXPECT_FALSE(deep.lines.IsBound());
}

} // namespace
