// Walks off the current deck (no figures): requests refused or started, walks to cells, points,
// places and job points, arrival at free and occupied places (also without a step length),
// locked Locations on the way (also for a walk begun on a link), corners cut, and placing
// characters at once.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "cleared_records.h"
#include "crew/activities.h"
#include "walker_world.h"
#include "world/position.h"

namespace world_test {
namespace {

using Walks = WalkerWorld;

std::int32_t DockOccupancy() {
    std::int32_t sum = 0;
    for (std::int32_t p = 0; p < GetPlaceCount(3); ++p)
        sum += GetPlaceOccupancy(3, p);
    return sum;
}

TEST_F(Walks, RequestsForDecksOutOfReachAreRefusedAtOnce) {
    // The first Activity of the walker's queue: none (0), persistent (1), persistent of the
    // routine (2), neither (3).
    const struct Case {
        const char* name;
        std::int32_t kind; // 0 place, 1 cell, 2 point
        std::int32_t deck;
        std::uint8_t closed; // deck 2's closed byte
        std::int32_t activity;
        bool refused;
    } cases[] = {
        {"a place on deck 13", 0, 13, 0, 0, true},
        {"a place on deck 0", 0, 0, 0, 0, true},
        {"a cell on deck 13", 1, 13, 0, 0, true},
        {"a point on deck 0", 2, 0, 0, 0, true},
        {"a closed deck", 0, 2, 1, 0, true},
        {"a closed deck for a persistent Activity", 0, 2, 1, 1, false},
        {"a closed deck for the routine's persistent Activity", 0, 2, 1, 2, true},
        {"a closed deck for another Activity", 0, 2, 1, 3, true},
        {"an open deck", 0, 2, 0, 0, false},
        {"its own deck closed", 0, 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Character& ch = Stand(3, 3, 0, 1);
        g_DeckClosed[2] = c.closed;
        g_DeckClosed[3] = 1;
        InitActivityPool();
        if (c.activity) {
            ActivitySpec spec;
            spec.type = ActivityKind::kGoTo;
            spec.actor = 3;
            const std::uint16_t at = CreateActivity(spec, 3, c.activity == 2 ? 1 : 0);
            ASSERT_LT(at, kActivityPoolSize);
            g_ActivityPool.records[at].SetPersistent(c.activity != 3);
        }
        ch.walker.flags |= WalkerFlag::kWalking;
        Position p;
        p.Set(100, 0, 1, static_cast<std::uint8_t>(c.deck));
        if (c.kind == 0) WalkToPlace(ch, c.deck, 1, -1, -1);
        if (c.kind == 1) WalkToCell(ch, c.deck << 8 | 2, 2, -1);
        if (c.kind == 2) WalkToPoint(ch, p, 2, -1);
        EXPECT_EQ((ch.walker.flags & WalkerFlag::kRefused) != 0, c.refused);
        EXPECT_EQ((ch.walker.flags & WalkerFlag::kWalking) == 0, c.refused);
        ReleasePlace(3, ch.walker.place);
        ClearCharacter(ch, 3);
    }
}

TEST_F(Walks, ACellWalkHaltsGoesToTheLocationsPlaceOrStopsMidSegment) {
    // In its own cell: halted where it stands.
    Character& ch = Stand(3, 3, 0, 1);
    ch.walker.flags |= WalkerFlag::kWalking | WalkerFlag::kHalted;
    WalkToCell(ch, 3 << 8 | 1, 4, -1);
    EXPECT_EQ(ch.walker.flags & (WalkerFlag::kWalking | WalkerFlag::kHalted), 0);
    EXPECT_EQ(ch.figure.wantedAnimation, FigureAnimation::kStand);

    // Cell 3 is Location 22's: the walk goes to its place, 2.
    WalkToCell(ch, 3 << 8 | 3, 4, -1);
    EXPECT_EQ(ch.walker.target, 2);
    EXPECT_EQ(ch.walker.flags & WalkerFlag::kToCell, 0);
    WalkOn(ch, 400);
    EXPECT_EQ(ch.walker.place, 2);
    EXPECT_EQ(ch.position.cell, 3);

    // Cell 2 has no Location: the walker stops near the middle of its segment (1000 long, 63
    // steps: 10 steps before the middle).
    Character& other = Stand(4, 3, 0, 1);
    WalkToCell(other, 3 << 8 | 2, 5, 512);
    EXPECT_NE(other.walker.flags & WalkerFlag::kToCell, 0);
    WalkOn(other, 400);
    EXPECT_EQ(other.walker.flags & (WalkerFlag::kWalking | WalkerFlag::kRefused), 0);
    EXPECT_EQ(other.position.x, 0);
    EXPECT_NEAR(other.position.y, 1000 * (63 / 2 - 10) / 63, 2);
    EXPECT_EQ(other.figure.wantedAnimation, 5);
    EXPECT_EQ(other.position.cell, 2);
}

TEST_F(Walks, APointWalkStopsThirtyFourStepsShort) {
    Character& ch = Stand(3, 3, 0, 1);
    Position p;
    p.Set(900, 40, 1, 3);
    WalkToPoint(ch, p, 6, -1);
    EXPECT_NE(ch.walker.flags & WalkerFlag::kToPoint, 0);
    WalkOn(ch, 400);
    EXPECT_EQ(ch.walker.flags & (WalkerFlag::kWalking | WalkerFlag::kRefused), 0);
    // 900 units is 57 steps: it stops 35 steps before the point.
    EXPECT_NEAR(900 - ch.position.x, 35 * 900 / 57, 3);
    EXPECT_EQ(ch.figure.wantedAnimation, 6);
}

TEST_F(Walks, JobWalksCycleTheirPointsAndRefuseMissingJobs) {
    Character& ch = Stand(3, 3, 0, 1);
    std::int32_t counter = 0, value = 0;
    WalkToNextJobPoint(counter, value, ch, 0);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(value, 5 * 32);
    EXPECT_EQ(ch.walker.target, 7);
    EXPECT_EQ(ch.walker.destinationAnimation, 3) << "the place's animation";
    EXPECT_EQ(ch.walker.destinationHeading, 16);
    WalkToNextJobPoint(counter, value, ch, 0);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(value, 3 * 32);
    EXPECT_EQ(ch.walker.target, 2);
    for (const std::int32_t job : {2, 3, -1, 5000}) {
        SCOPED_TRACE(job);
        ch.walker.flags = WalkerFlag::kWalking;
        WalkToJobPoint(ch, job);
        EXPECT_EQ(ch.walker.flags, WalkerFlag::kRefused);
        ch.walker.flags = WalkerFlag::kWalking;
        WalkToNextJobPoint(counter, value, ch, job);
        EXPECT_EQ(ch.walker.flags, WalkerFlag::kRefused);
    }
}

// Without JOBS.DAT a new game goes on with no jobs (one line says so); a point in a cell without
// segments cannot be walked to either.
TEST_F(Walks, WithoutJobsOrSegmentsWalksAreRefused) {
    FreeJobs();
    std::vector<ResourceId> ids(kRoutingFile + 1, 0);
    ids[kRoutingFile] = MakeResourceId(1, 1);
    files.Open(ids);
    Qeb_RSRC::InitialiseResourceList();
    EXPECT_EQ(LoadJobs(), 0);
    EXPECT_NE(
        streams.error.Text().find("LoadJobs : JOBS.DAT (file 93) cannot be loaded: no jobs\n"),
        std::string::npos)
        << streams.error.Text();
    EXPECT_EQ(JobCount(), 0);
    Character& ch = Stand(3, 3, 0, 1);
    WalkToJobPoint(ch, 0);
    EXPECT_EQ(ch.walker.flags & WalkerFlag::kRefused, WalkerFlag::kRefused);
    ch.walker.flags = WalkerFlag::kHoldsPlace;
    Position p;
    p.Set(500, 500, 11, 3);
    WalkToPoint(ch, p, 2, -1);
    EXPECT_EQ(ch.walker.flags & (WalkerFlag::kRefused | WalkerFlag::kWalking),
              WalkerFlag::kRefused);
}

TEST_F(Walks, ArrivalTakesThePlaceOrStandsAsideShortOfItsHolders) {
    // A free place: the walker stands on its node with the place's animation and heading, and
    // the place it left is given back.
    Character& ch = Stand(3, 3, 2, 3);
    const std::int32_t held = DockOccupancy();
    WalkToPlace(ch, 3, 7, -1, -1);
    EXPECT_EQ(GetPlaceOccupancy(3, 2), 0);
    WalkOn(ch, 400);
    EXPECT_EQ(ch.walker.flags & (WalkerFlag::kWalking | WalkerFlag::kStandsAside), 0);
    EXPECT_NE(ch.walker.flags & WalkerFlag::kHoldsPlace, 0);
    EXPECT_EQ(ch.walker.place, 7);
    EXPECT_EQ(ch.position.x, 2000);
    EXPECT_EQ(ch.position.y, 1000);
    EXPECT_EQ(ch.figure.wantedAnimation, 3);
    EXPECT_EQ(ch.walker.wantedHeading, 16);
    EXPECT_EQ(GetPlaceOccupancy(3, 7), 1);
    EXPECT_EQ(DockOccupancy(), held) << "taken and given back in balance";

    // Two hold place 2 (one stands on it): the next stops 32 steps short, and backs off from
    // the one standing there.
    Character& a = Stand(4, 3, 2, 3);
    TakePlace(3, 2);
    Character& b = Stand(5, 3, 1, 1);
    WalkToPlace(b, 3, 2, -1, -1);
    WalkOn(b, 400);
    EXPECT_EQ(b.walker.stepsLeft, 31);
    EXPECT_EQ(b.walker.flags &
                  (WalkerFlag::kHoldsPlace | WalkerFlag::kStandsAside | WalkerFlag::kWalking),
              WalkerFlag::kHoldsPlace | WalkerFlag::kStandsAside);
    EXPECT_EQ(b.figure.wantedAnimation, FigureAnimation::kStand);
    EXPECT_EQ(GetPlaceOccupancy(3, 2), 3);
    EXPECT_GT(std::abs(b.position.y - a.position.y), 128);
    EXPECT_EQ(b.position.x, 1000);
}

// A walker arriving unseen at a place someone already stands on backs off from wherever that
// one stands, not only from the place's point: an occupant that arrived in sight stopped short
// of the point, on the same link or another. The two end up a figure's breadth apart at least,
// never drawn one through the other when the player comes in.
TEST_F(Walks, AnUnseenArrivalStandsAsideClearOfAnOccupantShortOfThePlace) {
    // A standing figure is about 250 units across its shoulders.
    constexpr double kFigureBreadth = 250;
    struct Case {
        const char* name;
        std::int16_t dx, dy; // the occupant's offset from the place's point (1000, 1000)
    } const cases[] = {
        {"on the point", 0, 0},
        {"nine steps short on the walker's link", 0, -150},
        {"short of it aside", -110, -110},
        {"short on another link", -150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Character& a = Stand(4, 3, 2, 3);
        a.position.x = static_cast<std::int16_t>(a.position.x + c.dx);
        a.position.y = static_cast<std::int16_t>(a.position.y + c.dy);
        Character& b = Stand(5, 3, 1, 1);
        WalkToPlace(b, 3, 2, -1, -1);
        WalkOn(b, 400);
        ASSERT_EQ(b.walker.flags & (WalkerFlag::kWalking | WalkerFlag::kStandsAside),
                  WalkerFlag::kStandsAside);
        EXPECT_EQ(b.position.x, 1000) << "on its own link";
        EXPECT_LT(b.position.y, 1000);
        EXPECT_GE(std::hypot(b.position.x - a.position.x, b.position.y - a.position.y),
                  kFigureBreadth)
            << "b at " << b.position.x << "," << b.position.y;
        ReleasePlace(3, 2);
        ReleasePlace(3, 2);
        RemoveFromDeckList(a, 3);
        RemoveFromDeckList(b, 3);
        ClearCharacter(a, 4);
        ClearCharacter(b, 5);
    }
}

// A walker of no step length (a saved game may hold one) arriving beside the one who stands at
// the segment's end cannot back off: it stops at the end and holds the place.
TEST_F(Walks, AWalkerOfNoStepLengthStandsAsideWhereItArrives) {
    const Character& a = Stand(4, 3, 2, 3);
    Character& b = Stand(5, 3, 1, 3);
    Walker& w = b.walker;
    w.flags = WalkerFlag::kWalking | WalkerFlag::kStandsAside;
    w.target = 2;
    w.increment = 0;
    w.stepStart[0] = static_cast<std::int16_t>(a.position.x - 600);
    w.stepStart[1] = a.position.y;
    w.stepVector[0] = 600;
    w.stepVector[1] = 0;
    ArriveAtPlace(b);
    EXPECT_EQ(b.position.x, a.position.x);
    EXPECT_EQ(b.position.y, a.position.y);
    EXPECT_NE(w.flags & WalkerFlag::kHoldsPlace, 0);
}

TEST_F(Walks, ALockedLocationStopsTheWalkAtItsBoundary) {
    g_Locations[21].flags = LocationFlag::kLocked;
    for (const std::uint8_t passes : {0, 2}) {
        SCOPED_TRACE(passes);
        Character& ch = Stand(3, 3, 2, 3);
        ch.flags = passes;
        WalkToPlace(ch, 3, 4, -1, -1);
        WalkOn(ch, 400);
        EXPECT_EQ(ch.walker.flags & WalkerFlag::kWalking, 0);
        if (passes) {
            EXPECT_EQ(ch.walker.flags & WalkerFlag::kRefused, 0);
            EXPECT_EQ(ch.walker.place, 4);
            EXPECT_EQ(ch.position.cell, 8);
        } else {
            EXPECT_NE(ch.walker.flags & WalkerFlag::kRefused, 0);
            EXPECT_EQ(ch.position.cell, 7) << "stopped before the locked cell";
            EXPECT_NEAR(ch.position.x, 2000, 2);
        }
        ReleasePlace(3, ch.walker.place);
        ClearCharacter(ch, 3);
    }
}

// A walker caught on a link by a new walk: the edge of a locked Location between the segment it
// walks and the next stops it at once, where it stands, unless it may pass locked doors.
TEST_F(Walks, ANewWalkFromALinkStopsAtOnceBeforeALockedEdge) {
    const struct Case {
        const char* name;
        std::uint8_t locked; // Location 21's flags (cell 8)
        std::uint8_t passes; // Character flags
        bool walks;
    } cases[] = {
        {"locked", LocationFlag::kLocked, 0, false},
        {"locked, for one who passes", LocationFlag::kLocked, 2, true},
        {"open", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Locations[21].flags = 0;
        Character& ch = Stand(3, 3, 2, 3);
        ch.flags = c.passes;
        // On L5, towards place 7, in cell 7: it holds no place on the way.
        WalkToPlace(ch, 3, 7, -1, -1);
        WalkOn(ch, 20);
        ASSERT_EQ(ch.walker.flags & (WalkerFlag::kWalking | WalkerFlag::kHoldsPlace),
                  WalkerFlag::kWalking);
        const std::int16_t x = ch.position.x;
        ASSERT_GT(x, 1000);
        g_Locations[21].flags = c.locked;
        // On to place 4, in cell 8 beyond n5.
        WalkToPlace(ch, 3, 4, -1, -1);
        EXPECT_EQ((ch.walker.flags & WalkerFlag::kWalking) != 0, c.walks);
        EXPECT_EQ((ch.walker.flags & WalkerFlag::kRefused) != 0, !c.walks);
        if (!c.walks) {
            EXPECT_EQ(ch.figure.wantedAnimation, FigureAnimation::kStand);
            WalkOn(ch, 400);
            EXPECT_EQ(ch.position.x, x) << "stopped where it stood";
        }
        g_Locations[21].flags = 0;
        ClearCharacter(ch, 3);
    }
}

// Each occupant of its place holds a walker back 16 steps on any segment of its last link: on
// a last link of two segments, one occupant stops it at the end of the first.
TEST_F(Walks, OccupantsHoldAWalkerBackOnAnySegmentOfItsLastLink) {
    for (const std::int32_t occupants : {0, 1}) {
        SCOPED_TRACE(occupants);
        Character& ch = Stand(3, 5, 0, 31);
        for (std::int32_t i = 0; i < occupants; ++i)
            TakePlace(5, 1);
        WalkToPlace(ch, 5, 1, -1, -1);
        WalkOn(ch, 400);
        EXPECT_EQ(ch.walker.flags &
                      (WalkerFlag::kWalking | WalkerFlag::kHoldsPlace | WalkerFlag::kStandsAside),
                  WalkerFlag::kHoldsPlace | (occupants ? WalkerFlag::kStandsAside : 0));
        EXPECT_EQ(ch.position.x, occupants ? 1000 : 2000);
        EXPECT_EQ(ch.position.y, 5000);
        EXPECT_EQ(ch.walker.place, 1);
        EXPECT_EQ(GetPlaceOccupancy(5, 1), occupants + 1);
        for (std::int32_t i = 0; i <= occupants; ++i)
            ReleasePlace(5, 1);
        ClearCharacter(ch, 3);
    }
}

// A corner's offset moves the aim wherever the point has a corner angle, where one link meets
// the next as well: 128 units along the angle, to the walker's left (its side offset's side).
TEST_F(Walks, WalkersCutACornerWhereOneLinkMeetsTheNext) {
    const struct Case {
        const char* name;
        std::int32_t from, cell, to; // places of deck 3
        std::int16_t aimX, aimY;
    } cases[] = {
        {"eastwards into n1 (p1 a corner of angle 512)", 0, 1, 2, 1090, 90},
        {"westwards into n1", 6, 10, 0, 910, -90},
        {"into n3, no corner", 1, 1, 2, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Character& ch = Stand(3, 3, c.from, c.cell);
        WalkToPlace(ch, 3, c.to, -1, -1);
        ASSERT_NE(ch.walker.flags & WalkerFlag::kWalking, 0);
        EXPECT_EQ(ch.walker.stepStart[0] + ch.walker.stepVector[0], c.aimX);
        EXPECT_EQ(ch.walker.stepStart[1] + ch.walker.stepVector[1], c.aimY);
        ClearCharacter(ch, 3);
    }
}

TEST_F(Walks, PlacingACharacterTakesAPlaceAndItsDecksList) {
    // Place 2 and place 8 are the first of cells 3 and 9.
    Character& a = Stand(3, 3, 2, 3);
    Character& b = Ch(4);
    b.active = 1;
    Position p;
    p.Set(0, 0, 3, 3);
    PlaceCharacter(b, p, -1);
    EXPECT_EQ(b.walker.place, 2);
    EXPECT_EQ(b.walker.flags, WalkerFlag::kHoldsPlace | WalkerFlag::kStandsAside);
    EXPECT_EQ(b.figure.wantedAnimation, FigureAnimation::kStand);
    EXPECT_EQ(b.position.x, 1000 + 300) << "aside by 300 per holder";
    EXPECT_EQ(GetPlaceOccupancy(3, 2), 2);
    EXPECT_EQ(DeckListOf(3)->count, 2);

    // Placed again elsewhere: the place and the list entry go with it.
    p.Set(0, 0, 5, 2);
    PlaceCharacter(b, p, -1);
    EXPECT_EQ(GetPlaceOccupancy(3, 2), 1);
    EXPECT_EQ(b.walker.place, 1);
    EXPECT_EQ(b.position.deck, 2);
    EXPECT_EQ(b.walker.cell, 5);
    EXPECT_EQ(DeckListOf(3)->count, 1);
    EXPECT_EQ(DeckListOf(2)->count, 1);

    // With n = 0 the one standing on the place moves aside instead.
    p.Set(0, 0, 3, 3);
    PlaceCharacter(b, p, 0);
    EXPECT_EQ(b.walker.flags, WalkerFlag::kHoldsPlace);
    EXPECT_EQ(b.position.x, 1000);
    EXPECT_NE(a.walker.flags & WalkerFlag::kStandsAside, 0);
    EXPECT_EQ(a.position.x, 1000 + 300);
    EXPECT_EQ(a.figure.wantedAnimation, FigureAnimation::kStand);
}

TEST_F(Walks, ANewGamePutsTheWalkersOnTheirCellsPlaces) {
    for (const std::int32_t c : {2, 3, 4}) {
        Ch(c).active = 1;
        Ch(c).position.Set(5, 5, 1, 3);
    }
    Ch(1).active = 1;
    InitWalkers();
    EXPECT_EQ(Ch(3).walker.place, 1) << "the guide took place 0 of cell 1 first";
    EXPECT_EQ(Ch(4).walker.place, 0) << "then the first of the least held";
    EXPECT_EQ(Ch(4).position.x, 300) << "aside of the guide";
    EXPECT_EQ(GetPlaceOccupancy(3, 0), 1) << "the guide gave its place back";
    EXPECT_EQ(Ch(1).position.deck, 6);
    EXPECT_EQ(Ch(1).position.cell, 53);
    EXPECT_EQ(Ch(1).position.x, 4500);
    EXPECT_EQ(Ch(2).position.deck, 16);
    EXPECT_EQ(Ch(2).position.x, 7310);
    EXPECT_EQ(Ch(2).position.y, -2780);
    EXPECT_EQ(DeckListOf(6)->count, 1);
    EXPECT_EQ(DeckListOf(16)->count, 1);
    EXPECT_EQ(DeckListOf(3)->count, 2);
    EXPECT_EQ(g_PlayerCharacter->figure.flags, FigureFlag::kMayTurn);
}

} // namespace
} // namespace world_test
