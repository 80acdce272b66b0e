// The walker's and the figure's saved forms: the walker's words in their saved order, the
// route path's packed dword, and a route the loader must refuse.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "world/figure.h"
#include "world/save_stream.h"
#include "world/walker.h"

namespace {

// A walker whose every field holds a value made from its block position, so that a saved
// word tells where it came from.
Walker NumberedWalker() {
    Walker w;
    for (const BlockField& f : WalkerFields()) {
        std::uint8_t* at = WalkerFieldAt(w, f.position);
        for (std::int32_t b = 0; b < f.width; ++b)
            at[b] = static_cast<std::uint8_t>(f.position + b);
    }
    w.route.found = 1;
    w.route.linkCount = 2;
    w.route.length = 0x12345;
    w.route.links[0] = -40;
    w.route.links[1] = 72;
    return w;
}

struct SaveBuffer {
    std::array<std::uint8_t, 512> bytes{};
    void Write() { g_SaveStream.Open(bytes.data(), bytes.size()); }
    void Read() { g_SaveStream.Open(bytes.data(), bytes.size()); }
    std::uint16_t Word(std::uint32_t at) const {
        return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
};

TEST(WalkerSave, WordsFollowTheSavedOrderAndReadBackWhole) {
    SaveBuffer buffer;
    const Walker w = NumberedWalker();
    buffer.Write();
    SaveWalker(w);
    const std::uint32_t length = g_SaveStream.Cursor();

    // The first two bytes, the words at 2..10, the route (a dword, two links, aligned), then
    // the rest in their saved order.
    EXPECT_EQ(buffer.bytes[0], 0);
    EXPECT_EQ(buffer.bytes[1], 1);
    const std::uint16_t before[] = {0x0302, 0x0504, 0x0706, 0x0908, 0x0B0A};
    for (std::uint32_t i = 0; i < std::size(before); ++i)
        EXPECT_EQ(buffer.Word(2 + 2 * i), before[i]) << "word " << i;
    const std::uint32_t dword = buffer.Word(12) | std::uint32_t{buffer.Word(14)} << 16;
    EXPECT_EQ(dword, 1u << 30 | 2u << 20 | 0x12345u);
    EXPECT_EQ(static_cast<std::int16_t>(buffer.Word(16)), -40);
    EXPECT_EQ(buffer.Word(18), 72);
    const std::vector<std::uint32_t> after = {14, 16, 18, 19, 20, 22, 40, 24, 26,
                                              28, 30, 32, 34, 50, 51, 46, 48, 12};
    std::uint32_t at = 20;
    for (const std::uint32_t position : after) {
        const bool isByte = position == 18 || position == 19 || position == 50 || position == 51;
        if (isByte) {
            EXPECT_EQ(buffer.bytes[at], position) << "byte at block position " << position;
            at += 1;
        } else {
            EXPECT_EQ(buffer.Word(at), position | (position + 1) << 8)
                << "word at block position " << position;
            at += 2;
        }
    }
    EXPECT_EQ(length, at);

    buffer.Read();
    Walker back;
    EXPECT_TRUE(LoadWalker(back));
    EXPECT_EQ(g_SaveStream.Cursor(), length);
    EXPECT_EQ(back.flags, w.flags);
    EXPECT_EQ(back.targetLink, w.targetLink);
    EXPECT_EQ(back.progress, w.progress);
    EXPECT_EQ(back.nextCell, w.nextCell);
    EXPECT_EQ(back.route.found, 1);
    EXPECT_EQ(back.route.linkCount, 2);
    EXPECT_EQ(back.route.length, 0x12345);
    EXPECT_EQ(back.route.links[0], -40);
    EXPECT_EQ(back.heading, 0) << "the heading is not saved";
}

TEST(WalkerSave, ARouteOfAllItsLinksReadsBackAndOneOfMoreIsRefused) {
    SaveBuffer buffer;
    RoutePath full;
    full.linkCount = kRouteLinks;
    for (std::int32_t i = 0; i < kRouteLinks; ++i)
        full.links[i] = static_cast<std::int16_t>(i * 8);
    buffer.Write();
    SaveRoutePath(full);
    EXPECT_EQ(g_SaveStream.Cursor(), 4u + 2 * kRouteLinks);
    buffer.Read();
    RoutePath back;
    EXPECT_TRUE(LoadRoutePath(back));
    EXPECT_EQ(back.linkCount, kRouteLinks);
    EXPECT_EQ(back.links[63], 63 * 8);

    // A saved count of 65: the words are stepped over and the route holds none.
    buffer.bytes = {};
    buffer.bytes[2] = 0x10; // 65 << 20
    buffer.bytes[3] = 0x04;
    buffer.Read();
    back = RoutePath();
    back.found = 1;
    EXPECT_FALSE(LoadRoutePath(back));
    EXPECT_EQ(back.linkCount, 0);
    EXPECT_EQ(back.found, 0);
    EXPECT_EQ(g_SaveStream.Cursor(), 4u + 2 * 65 + 2);
}

TEST(FigureSave, FourBytesAndTheHoldCountAfterLoading) {
    SaveBuffer buffer;
    Figure f;
    f.wantedAnimation = 0x105;
    f.currentSequence = 7;
    f.frame = 3;
    f.oneShot = 255;
    f.holdCount = 9;
    buffer.Write();
    SaveFigureState(f);
    EXPECT_EQ(g_SaveStream.Cursor(), 4u);
    EXPECT_EQ(buffer.bytes[0], 5);
    Figure back;
    back.holdCount = 6;
    buffer.Read();
    LoadFigureState(back);
    EXPECT_EQ(back.wantedAnimation, 5);
    EXPECT_EQ(back.currentSequence, 7);
    EXPECT_EQ(back.frame, 3);
    EXPECT_EQ(back.oneShot, 255);
    EXPECT_EQ(back.holdCount, 1);
}

} // namespace
