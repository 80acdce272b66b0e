// Global memory blocks and the clipboard: text handed over and read back, the clipboard
// open to one thread at a time, and the blocks it owns.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "plat/clipboard.h"
#include "plat/testing/clipboard.h"
#include "plat/testing/resource_faults.h"

namespace {

using namespace plat;

// Makes a block holding the text and its closing zero, which CF_TEXT needs to find the end. The
// caller owns the block until SetClipboardData takes it.
HGLOBAL TextBlock(const char* text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::strlen(text) + 1);
    EXPECT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
    GlobalUnlock(block);
    return block;
}

class Clipboard : public ::testing::Test {
protected:
    plat::testing::ClipboardScope clipboard_;
};

TEST_F(Clipboard, TextHandedOverIsReadBackAndReplacesTheLast) {
    // Blocks are counted against this number, since others may be live already.
    const int before = plat::testing::LiveGlobalBlocks();
    EXPECT_EQ(plat::testing::ClipboardText(), std::nullopt);
    for (const char* text : {"first line\r\n", "second"}) {
        HGLOBAL block = TextBlock(text);
        ASSERT_TRUE(OpenClipboard(nullptr));
        // Emptying frees the block of the round before, which keeps the count at one more than at
        // the start.
        ASSERT_TRUE(EmptyClipboard());
        // Success returns the handle and passes the block to the clipboard, so the test must not
        // free it.
        EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
        ASSERT_TRUE(CloseClipboard());
        EXPECT_EQ(plat::testing::ClipboardText(), text);
        // The clipboard owns its one block; the one before it was freed.
        EXPECT_EQ(plat::testing::LiveGlobalBlocks(), before + 1);
    }
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(plat::testing::ClipboardText(), std::nullopt);
    EXPECT_EQ(plat::testing::LiveGlobalBlocks(), before);
}

TEST_F(Clipboard, OnlyTheThreadThatOpenedItMayUseIt) {
    // No call here succeeds in handing this block over, so it still belongs to the test, which
    // frees it at the end.
    HGLOBAL block = TextBlock("x");
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Both start as true, so the checks pass only if the thread ran and was refused.
    bool otherOpened = true, otherClosed = true;
    std::thread other([&] {
        otherOpened = OpenClipboard(nullptr) != 0;
        otherClosed = CloseClipboard() != 0;
    });
    // The join comes before the results are read, and this thread keeps the clipboard open until
    // then.
    other.join();
    EXPECT_FALSE(otherOpened);
    EXPECT_FALSE(otherClosed);
    ASSERT_TRUE(CloseClipboard());
    {
        // The clipboard counts as held by someone else until the end of this block; after it,
        // opening works again.
        plat::testing::ClipboardHeldElsewhere held;
        EXPECT_FALSE(OpenClipboard(nullptr));
    }
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GlobalFree(block), nullptr);
}

// Two locks need two unlocks. GlobalUnlock returns non-zero while a lock remains, so the second,
// which releases the block, returns 0. GlobalFree returns null on success and the handle itself on
// failure, as for a block already freed.
TEST(GlobalMemory, BlocksAreLockedCountedAndFreedOnce) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(block, nullptr);
    void* first = GlobalLock(block);
    EXPECT_EQ(GlobalLock(block), first);
    EXPECT_EQ(static_cast<unsigned char*>(first)[3], 0); // blocks start zeroed
    EXPECT_TRUE(GlobalUnlock(block));                    // still locked once
    EXPECT_FALSE(GlobalUnlock(block));                   // no longer
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalLock(block), nullptr);
    // Allocations fail while this object lives.
    plat::testing::GlobalAllocFailure failure;
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 4), nullptr);
}

} // namespace
