// The pad queries over the words the frame's latch computes: a held bit is pressed only in its
// first frame, a cleared bit is gone for the rest of its frame, and all-held needs every bit.
#include <gtest/gtest.h>

#include <cstdint>

#include "port/graphics_glue.h"
#include "port/pad_state.h"
#include "port_fixture.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"

namespace {

class PadState : public ::testing::Test {
protected:
    ~PadState() override {
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        g_Pad = {};
    }

    // One frame's latch with the keys held now.
    void Frame(std::uint32_t raw) {
        g_Pad.raw = raw;
        BeginFrame();
    }

    kalv::test::LibraryHeap heap{0x800000, 1024};
    kalv::test::LibraryStreams streams;
    port_test::SectionsMemory sections{0x400000};
};

TEST_F(PadState, HeldBitsArePressedOnlyInTheirFirstFrame) {
    struct Step {
        std::uint32_t raw;
        std::uint32_t pressedUp, heldUp; // of the mask 0x1000 | 0x40
    };
    // Forwards held for three frames while OK/Talk goes down in the second and up in the
    // third, then both go and Forwards comes back.
    const Step steps[] = {
        {0x1000, 0x1000, 0x1000}, {0x1040, 0x40, 0x1040}, {0x1000, 0, 0x1000}, {0, 0, 0},
        {0x1000, 0x1000, 0x1000},
    };
    int frame = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(frame++);
        Frame(s.raw);
        EXPECT_EQ(PadPressed(0x1040), s.pressedUp);
        EXPECT_EQ(PadHeld(0x1040), s.heldUp);
        EXPECT_EQ(PadPressed(0x8), 0u) << "bits outside the mask never answer";
    }
}

TEST_F(PadState, ClearHidesPressedBitsFromLaterReadersOfTheFrame) {
    Frame(0x1048);
    EXPECT_EQ(PadClear(0x40), 0x1008u) << "answers the new pressed word";
    EXPECT_EQ(PadPressed(0x40), 0u);
    EXPECT_EQ(PadPressed(0x1008), 0x1008u) << "the other bits stay";
    EXPECT_EQ(PadHeld(0x40), 0x40u) << "the key is still held";
    EXPECT_EQ(PadClear(0x40), 0x1008u) << "clearing twice changes nothing";
    Frame(0x1048);
    EXPECT_EQ(PadPressed(0x40), 0u) << "still held: no new press in the next frame";
    Frame(0x1008);
    Frame(0x1048);
    EXPECT_EQ(PadPressed(0xFFFF), 0x40u) << "pressed again after a release";
}

TEST_F(PadState, AllHeldNeedsEveryBitOfTheMask) {
    Frame(0x1040);
    struct Case {
        std::uint16_t mask;
        std::int32_t all;
    } cases[] = {{0x1040, 1}, {0x1000, 1}, {0x1041, 0}, {0x8000, 0}, {0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PadAllHeld(c.mask), c.all) << std::hex << c.mask;
    EXPECT_EQ(PadHeld(0x1041), 0x1040u) << "held answers the bits there are";
}

} // namespace
