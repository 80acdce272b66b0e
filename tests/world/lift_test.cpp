// Lifts between decks on the virtual clock: a trip holding both stations of its shaft, a second
// walker queueing meanwhile, the wait that gives up for the opposite shaft, the queue's limit,
// the queue counters rebuilt, and the stations' holds running out.
#include <gtest/gtest.h>

#include "walker_world.h"

namespace world_test {
namespace {

using Lifts = WalkerWorld;

// One world tick of the deck transport and the walkers.
void Tick(std::initializer_list<Character*> walkers) {
    // Holds count down before the walkers step, so a hold set during a tick still reads its full
    // 180 at the end of it, and a walker can take a lift in the very tick its hold runs out.
    UpdateTransDeckHolds();
    // Walkers step in list order: with {&a, &b}, a claims the shaft first and b finds it held.
    for (Character* ch : walkers)
        if ((ch->walker.flags & WalkerFlag::kWalking) && !(ch->walker.flags & WalkerFlag::kHalted))
            StepWalker(*ch);
}

TEST_F(Lifts, ATripHoldsBothStationsAndASecondWalkerQueues) {
    Character& a = Stand(3, 3, 1, 1);
    Character& b = Stand(4, 3, 0, 1);
    WalkToPlace(a, 2, 1, -1, -1);
    WalkToPlace(b, 2, 1, -1, -1);
    EXPECT_EQ(a.walker.shaft, 1) << "the Launch deck has no station 0";
    EXPECT_NE(a.walker.flags & WalkerFlag::kToLiftStation, 0);
    Tick({&a, &b});
    EXPECT_EQ(g_StationHolds[3][1], 180) << "a is within reach of the shaft at once";
    EXPECT_EQ(g_StationHolds[2][1], 180);
    EXPECT_NE(a.walker.flags & WalkerFlag::kTransfer, 0);

    std::int32_t frame = 1;
    bool queued = false;
    // Stops in the tick that moves a to the other deck, or at the frame limit; the assertion after
    // the loop tells the two apart.
    for (; frame < 400 && a.position.deck == 3; ++frame) {
        Tick({&a, &b});
        if (b.walker.flags & WalkerFlag::kQueuedAtLift) {
            queued = true;
            EXPECT_EQ(LiftQueueCount(3, 1), 1);
            EXPECT_EQ(b.walker.liftCountdown, 255) << "a trip to deck 2 waits without a countdown";
            EXPECT_EQ(b.figure.wantedAnimation, FigureAnimation::kStand);
        }
    }
    ASSERT_EQ(a.position.deck, 2);
    EXPECT_TRUE(queued);
    // On the Launch deck at the station's place, turned half round, the stations held anew.
    EXPECT_EQ(a.position.x, 1800);
    EXPECT_EQ(a.position.y, 0);
    EXPECT_EQ(a.walker.heading, 2048);
    // No countdown has run since the arrival, so the full 180 is left: 179 more ticks leave 1, and
    // the 180th frees the shaft.
    EXPECT_EQ(g_StationHolds[3][1], 180);
    EXPECT_EQ(g_StationHolds[2][1], 180);
    EXPECT_EQ(g_StationDestinations[3][1], 2) << "the panel shows where the lift went";
    EXPECT_EQ(DeckListOf(3)->count, 1);
    EXPECT_EQ(DeckListOf(2)->count, 1);
    EXPECT_NE(a.walker.flags & WalkerFlag::kWalking, 0) << "on to its target";

    for (std::int32_t i = 0; i < 179; ++i)
        Tick({&a, &b});
    EXPECT_NE(b.walker.flags & WalkerFlag::kQueuedAtLift, 0) << "the stations are still held";
    EXPECT_EQ(g_StationDestinations[3][1], 2);
    // The countdown clears the destination, then b steps and starts its transfer; the -1 also
    // shows that starting a transfer does not set the destination yet.
    Tick({&a, &b});
    EXPECT_EQ(g_StationDestinations[3][1], -1) << "the hold ran out";
    EXPECT_NE(b.walker.flags & WalkerFlag::kTransfer, 0) << "b takes the free lift at once";
    EXPECT_EQ(LiftQueueCount(3, 1), 0);
    for (std::int32_t i = 0; i < 400; ++i)
        Tick({&a, &b});
    EXPECT_EQ(a.walker.place, 1);
    EXPECT_EQ(b.position.deck, 2);
    EXPECT_EQ(b.walker.flags & WalkerFlag::kWalking, 0);
    EXPECT_EQ(GetPlaceOccupancy(2, 1), 2);
    EXPECT_EQ(GetPlaceOccupancy(3, 0) + GetPlaceOccupancy(3, 1) + GetPlaceOccupancy(3, 6), 0);
}

TEST_F(Lifts, AQueuedWalkerTriesTheOppositeShaftAfter255Frames) {
    Character& b = Stand(4, 3, 1, 1);
    // Only the far station, on deck 4, is held, yet b must queue on deck 3. A player's hold does
    // not run out, so only b's own countdown can end the wait.
    HoldStationsForPlayer(1, 4, 4);
    WalkToPlace(b, 4, 1, -1, -1);
    Tick({&b});
    ASSERT_NE(b.walker.flags & WalkerFlag::kQueuedAtLift, 0);
    // The tick above put b in the queue; 254 more leave it there, and the 255th after queueing
    // switches the shaft from 1 to 3.
    for (std::int32_t i = 0; i < 254; ++i)
        Tick({&b});
    EXPECT_NE(b.walker.flags & WalkerFlag::kQueuedAtLift, 0);
    EXPECT_EQ(b.walker.shaft, 1);
    Tick({&b});
    EXPECT_EQ(b.walker.flags & WalkerFlag::kQueuedAtLift, 0);
    EXPECT_NE(b.walker.flags & WalkerFlag::kToLiftStation, 0);
    EXPECT_NE(b.walker.flags & WalkerFlag::kWalking, 0);
    EXPECT_EQ(b.walker.shaft, 3);
    EXPECT_EQ(LiftQueueCount(3, 1), 0);
    EXPECT_EQ(b.walker.targetDeck, 4);
    EXPECT_EQ(b.walker.target, 1) << "the real target is kept";
}

TEST_F(Lifts, TheSixtyFifthInAQueueIsReportedAndWalksOn) {
    Character& b = Stand(4, 3, 1, 1);
    // Without a held station b would take the lift and never reach the full queue.
    HoldStations(1, 3, 3);
    // The counter is set directly, with no 64 walkers behind it; b would be the 65th.
    g_LiftQueues[3][1] = 64;
    WalkToPlace(b, 2, 1, -1, -1);
    Tick({&b});
    EXPECT_EQ(streams.error.Text(), "Fatal Error !\n'Queue for lift too big'\n");
    EXPECT_EQ(LiftQueueCount(3, 1), 64);
    // The mask leaves other flags out: b must still be walking to the station and not be marked as
    // queued, matching the unchanged count.
    EXPECT_EQ(b.walker.flags &
                  (WalkerFlag::kWalking | WalkerFlag::kToLiftStation | WalkerFlag::kQueuedAtLift),
              WalkerFlag::kWalking | WalkerFlag::kToLiftStation);
}

TEST_F(Lifts, QueueCountersAreRebuiltFromTheQueuedWalkers) {
    // Bit 0x8 marks a queued walker, whether or not 0x1 is set with it: 3 and 4 both count for
    // deck 3, while 6 with 0x5 does not count for deck 7.
    const struct {
        std::int32_t c, deck, shaft;
        std::uint16_t flags;
    } walkers[] = {{3, 3, 1, 0x9}, {4, 3, 1, 0x8}, {5, 7, 2, 0x8}, {6, 7, 2, 0x5}, {1, 7, 2, 0x8}};
    for (const auto& w : walkers) {
        Ch(w.c).position.deck = static_cast<std::uint8_t>(w.deck);
        Ch(w.c).walker.shaft = static_cast<std::uint8_t>(w.shaft);
        Ch(w.c).walker.flags = w.flags;
    }
    // A stale count with no walker behind it: clearing must drop it and rebuilding must not bring
    // it back.
    g_LiftQueues[5][0] = 9;
    ClearLiftQueues();
    EXPECT_EQ(LiftQueueCount(5, 0), 0);
    RebuildLiftQueues();
    EXPECT_EQ(LiftQueueCount(3, 1), 2);
    EXPECT_EQ(LiftQueueCount(7, 2), 1) << "the computer does not walk";
    EXPECT_EQ(LiftQueueCount(5, 0), 0);
}

TEST_F(Lifts, AHoldRunsOutAfter180TicksButThePlayersStays) {
    HoldStations(1, 3, 2);
    SetStationDestination(3, 1, 2);
    HoldStationsForPlayer(3, 7, 7);
    for (std::int32_t i = 0; i < 179; ++i)
        UpdateTransDeckHolds();
    EXPECT_EQ(StationsHeld(1, 3, 3), 1);
    EXPECT_EQ(g_StationDestinations[3][1], 2);
    UpdateTransDeckHolds();
    EXPECT_EQ(StationsHeld(1, 3, 2), 0);
    EXPECT_EQ(g_StationDestinations[3][1], -1);
    for (std::int32_t i = 0; i < 1000; ++i)
        UpdateTransDeckHolds();
    // Only deck 7 was held here, not deck 0: one held station of the pair is enough. The player's
    // hold is stored as a negative value, which the countdown leaves negative.
    EXPECT_EQ(StationsHeld(3, 7, 0), 1);
    EXPECT_LT(g_StationHolds[7][3], 0);
}

} // namespace
} // namespace world_test
