// The lift between decks as a person rides it on the demo CD: started in the Dock's East Lift
// before its shaft door, the player opens the panel with Access Screen (Space), chooses Launch
// Control with Up, confirms with OK (Enter) and arrives in Launch Control's lift through the
// deck-loading fade; turned round to that lift's door the player rides back down to the Dock the
// same way; and likewise two decks down to Geodome 2 and back. Five times round, with the heap
// coming back to where it was.
//
// Renewing the golden pictures: see game_journey_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "journey_paths.h"
#include "support/journey.h"

namespace {

using kalv::test::HeapState;
using namespace journey_paths;

// In the Dock's East Lift (room 11 is cell 10), 200 east of the shaft door, facing north: the
// panel hotspot in front of the door is within reach of the point ahead. Without the sound: with
// it each ride leaves two small blocks of the heap behind (the samples the shaft doors play as a
// station comes into view), which the sound's own journeys are to pin.
const std::vector<std::string> kEastLift = {"/-intro", "/-frontend", "/deck=3", "/room=11",
                                            "/x=1400", "/y=-500",    "/-sound"};
// A key of the panel held for a few frames; the ride's fade and the new deck's streaming.
constexpr unsigned kPanelKey = 150;
constexpr unsigned kRide = 8000;

void PressPanelKey(JourneyProgram& game, const kalv::test::JourneyKey& key) {
    game.Hold(key, kPanelKey);
    game.Run(kSettle);
}

// Turns left until the player faces the heading within a sixteenth of a turn: long holds while
// far from it, short ones near it.
void TurnTo(JourneyProgram& game, int heading) {
    int last = -1;
    for (int i = 0; i < 200 && !game.Ended(); ++i) {
        const kalv::test::JourneyPlace at = game.Place();
        ASSERT_TRUE(at.valid);
        const int off = ((heading - at.heading) % 4096 + 4096) % 4096;
        if (off < 200 || off > 4096 - 200) return;
        last = at.heading;
        game.Hold(keys::kLeft, off > 800 ? 400 : 60);
        game.Run(200);
    }
    FAIL() << "the player did not turn to heading " << heading << " but to " << last;
}

// The ride: the fade runs until the new deck's files are in, which on a busy machine takes longer
// on the program's clock; the picture is taken once it stops changing.
void Ride(JourneyProgram& game) {
    game.Run(kRide);
    for (int more = 0; more < 10 && !game.Ended(); ++more) {
        const plat::testing::Picture before = game.Shot();
        game.Run(2000);
        if (game.Shot().pixels == before.pixels) break;
    }
}

void ExpectAt(JourneyProgram& game, int deck, int cell) {
    const kalv::test::JourneyPlace at = game.Place();
    ASSERT_TRUE(at.valid);
    EXPECT_EQ(at.deck, deck);
    EXPECT_EQ(at.cell, cell);
}

// A ride from the Dock's East Lift to another deck's station on shaft 1 and back: the panel's
// key (Up or Down) pressed as many times as there are decks to pass, Access Denied ones among
// them, each way.
struct Trip {
    const char* journey;
    const char* there; // the golden step at the far station
    int deck, cell;
    kalv::test::JourneyKey away, back;
    int presses;
};

void RideThereAndBack(const Trip& trip) {
    Journey journey(kalv::test::JourneySettings(trip.journey));
    JourneyProgram& game = journey.Start(WINKALV_PATH, kEastLift, journey.PrepareRunFromCd());
    game.Run(kGameStart);
    ExpectAt(game, 3, 10);
    journey.Step(game, "east_lift");
    // The crew walking in the rooms seen on the way come into view in the first rounds and their
    // figures load: the heap is taken after the second round and must hold to the fifth.
    HeapState start;
    for (int round = 0; round < 9 && !game.Ended(); ++round) {
        const std::string name = round == 0 ? "first" : "";
        // Along the shaft: the panel opens at the Dock; the key chooses the deck, OK rides there.
        PressPanelKey(game, keys::kSpace);
        for (int p = 0; p < trip.presses; ++p)
            PressPanelKey(game, trip.away);
        PressPanelKey(game, keys::kEnter);
        Ride(game);
        ExpectAt(game, trip.deck, trip.cell);
        if (!name.empty()) journey.Step(game, name + "_" + trip.there);
        // Back again from that station's panel, before its door to the west.
        TurnTo(game, 3072);
        PressPanelKey(game, keys::kSpace);
        for (int p = 0; p < trip.presses; ++p)
            PressPanelKey(game, trip.back);
        PressPanelKey(game, keys::kEnter);
        Ride(game);
        ExpectAt(game, 3, 10);
        if (!name.empty()) journey.Step(game, name + "_back_at_the_dock");
        TurnTo(game, 3072);
        if (round == 4) start = game.Heap();
    }
    journey.ExpectHeapAsBefore(start, game.Heap(), "from the second ride back to the last");
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

TEST(LiftJourney, RideFromTheDockToLaunchControlAndBack) {
    RideThereAndBack({"lift", "launch_lift", 2, 38, keys::kUp, keys::kDown, 1});
}

// Geodome 2 lies two decks down the shaft: Geodome 1 between says "Access Denied" on the way.
TEST(LiftJourney, RideFromTheDockToGeodomeTwoAndBack) {
    RideThereAndBack({"lift_geodome", "geodome_lift", 5, 97, keys::kDown, keys::kUp, 2});
}

} // namespace
