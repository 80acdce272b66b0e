// A line table bound again to memory at the same address with rows of another length, as when
// a surface's bitmap is made again for a new pixel mode and the new bits land where the old
// ones were: the rows must follow the new pitch, or drawing runs past the new memory.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/line_table.h"
#include "support/library_heap.h"

namespace {

TEST(LineTable, RowsFollowANewPitchOverTheSameMemory) {
    kalv::test::LibraryHeap heap;
    std::vector<std::uint8_t> memory(640 * 200);
    CLineTable table;
    table.SetSize({320, 200}, 0);
    table.bytesPerPixel = 2;
    table.SetMemory(memory.data(), 640);
    table.Lock();
    EXPECT_EQ(table.Row(100), memory.data() + 640 * 100);
    table.Unlock();

    // The same address, one byte a pixel now.
    table.SetMemory(static_cast<std::uint8_t*>(nullptr), 0);
    table.bytesPerPixel = 1;
    table.SetMemory(memory.data(), 320);
    table.Lock();
    EXPECT_EQ(table.Row(100), memory.data() + 320 * 100);
    EXPECT_EQ(table.Row(199), memory.data() + 320 * 199);
    table.Unlock();
}

} // namespace
