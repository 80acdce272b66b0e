// The crew's start and step: a new game's crew on a test deck, the perception and activity
// cursors, the sight rule, meetings, the chance tests and the faces.
#include <vector>

#include "crew/activities.h"
#include "crew/crew_records.h"
#include "crew/encounters.h"
#include "crew/shift.h"
#include "crew_fixture.h"
#include "deck_world.h"
#include "port/graphics_glue.h"
#include "world/items.h"
#include "world/world_objects.h"

namespace world_test {
namespace {

// Takes the deck and cell first, while Position::Set takes the coordinates first. The casts narrow
// without a check, so callers must keep to 16-bit coordinates.
Position At(std::int32_t deck, std::int32_t cell, std::int32_t x, std::int32_t y) {
    Position p;
    p.Set(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
          static_cast<std::uint16_t>(cell), static_cast<std::uint8_t>(deck));
    return p;
}

// The crew on the test decks, started by a new game on deck 3.
class CrewOnDeck : public ::testing::Test {
protected:
    // The descriptions have to be complete before Put and Start at the end, as the new game is
    // built from them. The trigger hung on world object 5 is there to be cleared by that start.
    CrewOnDeck() : dock(3) {
        // Cell 1 also lists cell 3, as an entry of kind 3 (not seen through).
        dock.description.cells[1].contents.push_back(3 << 12 | 3);
        w.characters.characters[0].active = 1;
        w.characters.characters[3] = {
            .active = 1, .group = 2, .home = 65, .shift = 1, .workTeam = 1};
        // The higher precedence puts character 4 ahead of 3 in their group, the reverse of their
        // index order, so the chain test below cannot pass by accident.
        w.characters.characters[4] = {.active = 1, .group = 2, .precedence = 1, .home = 176};
        w.locations.locations[65] = {.deck = 3, .cell = 6}; // cells count from 1
        w.locations.locations[176] = {
            .deck = 3, .cell = 7, .flags = LocationFlag::kKnown, .more = {0, 9, 0, 0}};
        w.items.kinds[150] = {.number = 150, .itemClass = 2, .weight = 1};
        w.items.instances[200] = {.kind = 150, .held = true, .holder = 3};
        g_WorldObjects[5].scripts = &m_trigger;
        w.Put(dock);
        w.Start(TestDeck::Centre(3, 0));
    }
    static Character& Ch(std::int32_t i) { return g_CrewState.characters[i]; }

    ScriptTrigger m_trigger;
    TestDeck dock;
    DeckWorld w;
};

TEST_F(CrewOnDeck, ANewGameStartsTheCrew) {
    ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
    EXPECT_EQ(w.files.Errors(), "");
    const DeckListEntry* deck3 = DeckListOf(3);
    ASSERT_EQ(deck3->count, 3)
        << "the lists were emptied, the walkers joined their decks' and the player its own";
    EXPECT_EQ(deck3->characters[0], 3);
    EXPECT_EQ(deck3->characters[1], 4);
    EXPECT_EQ(deck3->characters[2], 0);
    EXPECT_EQ(g_CrewState.characterCount, 64);
    EXPECT_EQ(g_CrewState.typeCount, 4);
    EXPECT_EQ(g_LocationCategoryMarks[9], 1) << "a known Location's category";
    EXPECT_EQ(g_LocationCategoryMarks[0], 0);
    EXPECT_EQ(Ch(3).position.cell, 5) << "at home";
    EXPECT_EQ(Ch(3).position.deck, 3);
    EXPECT_EQ(Ch(40).index, 40) << "every character is started";
    EXPECT_EQ(GetGroupMember(2, 0), 4);
    EXPECT_EQ(GetGroupMember(2, 1), 3);
    EXPECT_EQ(g_WorldObjects[5].scripts, nullptr) << "the world objects are cleared";
    EXPECT_EQ(Ch(3).itemHead, 200) << "the item chains are built";
    EXPECT_EQ(g_CrewState.activityCursor, 0);

    // Nine frames of eight steps make 72, which wraps past the 64 characters to 8. A number of
    // frames that ended on 0 could not be told from a cursor that never moved.
    w.Tick(9);
    EXPECT_EQ(g_CrewState.activityCursor, 72 % 64) << "eight characters a frame";

    // Faces: condition x 10 + reaction class + 1, in the slot of the character's index - 2.
    Ch(5).index = 5;
    // Condition 2 and class 4 give 2 x 10 + 4 + 1 = 25, in slot 5 - 2 = 3. For character 1 the
    // slot would be -1, so the call after this must leave without doing anything.
    Ch(5).condition = 2;
    SetFace(Ch(5), 4);
    EXPECT_EQ(SubTextureVariant(3), 25);
    SetFace(Ch(1), 4);
    EXPECT_EQ(w.files.Errors(), "") << "characters 0 and 1 have no face";
}

// Deck 3 is the one shown, so its cells limit sight there. The cases for direction and distance
// use deck 2, where no cell test applies and only the geometry decides.
TEST_F(CrewOnDeck, SightNeedsACellSeenOnTheShownDeckAndTheFrontAndTheRadius) {
    Character& observer = Ch(10);
    Character& seen = Ch(11);
    struct Case {
        const char* name;
        std::int32_t deck, observerCell, seenCell;
        std::int16_t heading;
        std::int32_t dx, dy;
        std::int32_t want;
    };
    // Heading 0 looks along positive y, and a quarter turn is 1024. Each direction is paired with
    // its opposite, so a swapped axis or sign fails. The radius takes in 4098 but not 4100, and
    // being as close as 10 does not help someone behind.
    const Case cases[] = {
        {"ahead, in a neighbour cell", 3, 1, 2, 0, 0, 2000, 1},
        {"in its own cell", 3, 1, 1, 0, 0, 2000, 1},
        {"in a cell its cell does not list", 3, 1, 4, 0, 0, 2000, 0},
        {"in a cell listed with kind 3", 3, 1, 3, 0, 0, 2000, 0},
        {"another deck has no cell test", 2, 1, 4, 0, 0, 2000, 1},
        {"behind at distance 10", 2, 1, 1, 0, 0, -10, 0},
        {"at the radius's edge", 2, 1, 1, 0, 0, 4098, 1},
        {"past the radius", 2, 1, 1, 0, 0, 4100, 0},
        {"to the side", 2, 1, 1, 0, 3000, 0, 0},
        {"heading 1024 looks along x", 2, 1, 1, 1024, 2000, 0, 1},
        {"heading 1024, behind", 2, 1, 1, 1024, -2000, 0, 0},
        {"heading 3072 looks against x", 2, 1, 1, 3072, -2000, 0, 1},
        {"heading 3072, behind", 2, 1, 1, 3072, 2000, 0, 0},
    };
    for (const Case& c : cases) {
        // The observer stands away from the origin, so a test that used plain coordinates instead
        // of the distance between the two would fail.
        observer.position = At(c.deck, c.observerCell, 1500, 500);
        observer.walker.heading = c.heading;
        seen.position = At(c.deck, c.seenCell, 1500 + c.dx, 500 + c.dy);
        EXPECT_EQ(CanSee(observer, seen), c.want) << c.name;
    }
}

// Runs on the fixture's bare crew with no deck shown, so the tests place characters by hand and
// cells do not limit what they see.
class CrewStep : public CrewFixture {};

// The search for the next character to update wraps round past the inactive ones. With just the
// player active it finds 0 each frame and stops one past it, at 1. With no one active it must give
// up after one round instead of searching for ever.
TEST_F(CrewStep, WithOnlyThePlayerTheCursorSettlesOnItAndNothingIsSeen) {
    table.characters[0].active = 1;
    NewCrew();
    Ch(0).position = At(2, 1, 0, 0);
    AddToDeckList(Ch(0), 2);
    for (std::int32_t frame = 0; frame < 3; ++frame) {
        StepCrew(g_CrewState);
        EXPECT_EQ(g_FullUpdateCursor, 1) << "frame " << frame;
    }
    EXPECT_EQ(crew_pending::g_EventTraceCount, 0);

    Ch(0).active = 0;
    StepCrew(g_CrewState);
    EXPECT_EQ(g_FullUpdateCursor, 1) << "no one active: one round, and no update";
}

// The cursor advances over inactive characters too, so a round takes eight frames however many are
// active: frame 8 ends at 64 % 64 = 0.
TEST_F(CrewStep, EightActivityStepsAFrameCountingTheInactive) {
    table.characters[0].active = 1;
    table.characters[9].active = 1;
    NewCrew();
    for (std::int32_t frame = 1; frame <= 8; ++frame) {
        StepCrew(g_CrewState);
        EXPECT_EQ(g_CrewState.activityCursor, frame * 8 % 64) << "frame " << frame;
    }
}

TEST_F(CrewStep, ACharacterSeesWhoIsInFrontAndWhatLiesInItsCell) {
    for (std::int32_t i : {2, 3, 4})
        table.characters[static_cast<std::size_t>(i)].active = 1;
    NewCrew();
    g_ItemKinds[150].itemClass = 2;
    g_ItemInstances[200].SetKind(150);
    g_ItemInstances[200].SetHeld(false);
    // A lying item keeps its place in the holder field as deck x 256 + cell, here 2 x 256 + 1 =
    // 513, the cell where character 2 stands. The chains must be rebuilt afterwards for the item
    // to be found there.
    g_ItemInstances[200].SetHolder(2 << 8 | 1);
    BuildItemChains();
    // Character 2 looks along positive y from y = 1000, so 3 at 2000 is ahead and 4 at 0 is
    // behind, though all three share a cell. Only 3 and the item may be reported.
    Ch(2).position = At(2, 1, 1000, 1000);
    Ch(3).position = At(2, 1, 1000, 2000);
    Ch(4).position = At(2, 1, 1000, 0);
    for (std::int32_t i : {2, 3, 4})
        AddToDeckList(Ch(i), 2);
    // Updates one character directly instead of stepping the crew, so no other observer adds
    // events to the trace.
    FullUpdate(Ch(2));
    ASSERT_EQ(crew_pending::g_EventTraceCount, 2) << "the one ahead and the item";
    const auto& person = crew_pending::g_EventTrace[0];
    EXPECT_EQ(person.event, kEventSee);
    EXPECT_EQ(person.values[0].value, 0);
    EXPECT_EQ(person.values[2].value, 3);
    EXPECT_EQ(person.values[3].value, 2);
    const auto& item = crew_pending::g_EventTrace[1];
    EXPECT_EQ(item.values[0].kind, TaggedKind::kItem);
    EXPECT_EQ(item.values[0].value, 150);
    EXPECT_EQ(item.values[2].value, 3) << "the last one seen";
    // Time passes before the question, so that the confidence can tell a remembered fact from
    // something seen at this moment. Only the low byte of the result is compared.
    g_GameClock.units += 256;
    FactAnswer where;
    ASSERT_EQ(QueryFact(Ch(2), kFactItemAt, 150, 0, where, 0) & 0xFF, 1);
    EXPECT_EQ(where.value, 2 << 8 | 1) << "what it saw became a fact";
    EXPECT_EQ(where.confidence, 254) << "answered from the fact, not from the cell";

    // Off the decks: nothing at all.
    crew_pending::ClearEventTrace();
    Ch(2).position.deck = 0xFF;
    FullUpdate(Ch(2));
    EXPECT_EQ(crew_pending::g_EventTraceCount, 0);
}

// Ends every talk that a meeting started, so that the next meeting is tried afresh.
void QuietAll() {
    for (Character& ch : g_CrewState.characters) {
        RemoveAllActivities(ch);
        ch.conversation.inTalk = 0;
    }
    // Walking is the state in which the player can be met, as the map case further down shows.
    g_WorldState = WS_WALK;
}

// The distance is the sum of both differences: 600 + 424 = 1024 meets, 600 + 425 = 1025 parts. In
// a straight line both would be about 735. The cases build on each other, as the second has to
// undo the meeting of the first.
TEST_F(CrewStep, CharactersMeetWithinReachAndPartBeyondIt) {
    for (std::int32_t i : {0, 2, 3})
        table.characters[static_cast<std::size_t>(i)].active = 1;
    NewCrew();
    struct Case {
        const char* name;
        std::int32_t dx, dy, otherCell;
        std::int32_t met;
    };
    for (const Case& c : {Case{"within 1024, another cell", 600, 424, 2, 1},
                          Case{"1025 apart parts them", 600, 425, 1, 0},
                          Case{"exactly 1024 meets again", -1024, 0, 1, 1}}) {
        Ch(2).position = At(2, 1, 5000, 5000);
        Ch(3).position = At(2, c.otherCell, 5000 + c.dx, 5000 + c.dy);
        QuietAll();
        ClearDeckLists();
        AddToDeckList(Ch(2), 2);
        AddToDeckList(Ch(3), 2);
        CheckEncounters(Ch(2));
        EXPECT_EQ(HasMet(Ch(2), 3), c.met) << c.name;
    }
    // The player is not met while busy.
    QuietAll();
    // The player stands 100 away, well within reach, so the world's state alone decides whether
    // they meet.
    Ch(0).position = At(2, 1, 5000, 5100);
    AddToDeckList(Ch(0), 2);
    g_WorldState = WS_MAP;
    CheckEncounters(Ch(2));
    EXPECT_EQ(HasMet(Ch(2), 0), 0);
    g_WorldState = WS_WALK;
    CheckEncounters(Ch(2));
    EXPECT_EQ(HasMet(Ch(2), 0), 1);
    // Off the decks no one is met.
    Ch(2).position.deck = 0xFF;
    // The bit is cleared first, since a meeting left from before would hide whether this call made
    // a new one.
    SetMet(Ch(2), 3, 0);
    CheckEncounters(Ch(2));
    EXPECT_EQ(HasMet(Ch(2), 3), 0);
}

TEST_F(CrewStep, DeckListsHoldEachCharacterOnceAndNoMoreThanAll) {
    NewCrew();
    ClearDeckLists();
    struct Case {
        const char* name;
        bool add;
        std::int32_t character, deck;
        std::vector<std::uint8_t> after; // deck 5's list
    };
    // The cases run in order on the same list, and the last column is deck 5's list after each
    // step. A removal closes the gap and keeps the order: 7, 9, 4 becomes 7, 4.
    const Case cases[] = {
        {"added in order of arrival", true, 7, 5, {7}},
        {"a second", true, 9, 5, {7, 9}},
        {"a third", true, 4, 5, {7, 9, 4}},
        {"not twice", true, 9, 5, {7, 9, 4}},
        {"a deck outside 0..16", true, 3, 17, {7, 9, 4}},
        {"a removal moves the later ones down", false, 9, 5, {7, 4}},
        {"removing one not listed changes nothing", false, 9, 5, {7, 4}},
        {"nor on another deck", false, 7, 6, {7, 4}},
    };
    for (const Case& c : cases) {
        if (c.add)
            AddToDeckList(Ch(c.character), c.deck);
        else
            RemoveFromDeckList(Ch(c.character), c.deck);
        const DeckListEntry& list = g_DeckLists[5];
        EXPECT_EQ(std::vector<std::uint8_t>(list.characters, list.characters + list.count), c.after)
            << c.name;
    }
    EXPECT_EQ(DeckListOf(-1), nullptr);
    // Deck 5 still holds 7 and 4, both now in cell 12. The character asking is not counted, which
    // leaves 1.
    Ch(4).position.cell = 12;
    Ch(7).position.cell = 12;
    EXPECT_EQ(CountInCell(Ch(4), 5, 12), 1) << "the others in the cell";
    // Characters 4 and 7 are still in deck 5's list and join this one as well: a duplicate is
    // looked for only within the list being added to.
    for (std::int32_t i = 0; i < kCharacterCount; ++i)
        AddToDeckList(Ch(i), 8);
    EXPECT_EQ(g_DeckLists[8].count, 64) << "everyone once";
}

TEST_F(CrewStep, HaltingAndScriptsOfACharacter) {
    NewCrew();
    Character& ch = Ch(12);
    HaltCharacter(ch);
    EXPECT_EQ(ch.walker.flags & WalkerFlag::kHalted, WalkerFlag::kHalted);
    EXPECT_EQ(ch.figure.wantedAnimation, FigureAnimation::kStand);
    ResumeCharacter(ch);
    EXPECT_EQ(ch.walker.flags & WalkerFlag::kHalted, 0);
    EXPECT_EQ(ch.figure.wantedAnimation, FigureAnimation::kWalk);
    // A new trigger goes to the front and links to the one before it. Index 64 is past the last
    // character, so that call must change neither the list nor the links.
    ScriptTrigger first, second;
    AttachCharacterScript(12, &first);
    AttachCharacterScript(12, &second);
    AttachCharacterScript(64, &first);
    EXPECT_EQ(ch.ownScripts, &second) << "the newest first";
    EXPECT_EQ(second.next, &first);
}

TEST_F(CrewStep, ChancesAndReactionClassesAtTheirBoundaries) {
    // The pairs stand on both sides of each boundary: below -64 is class 2, -64 to -21 class 1,
    // -20 to 19 class 0, 20 to 63 class 3, and 64 upwards class 4.
    const std::vector<std::pair<std::int32_t, std::int32_t>> classes = {
        {-128, 2}, {-65, 2}, {-64, 1}, {-21, 1}, {-20, 0}, {19, 0}, {20, 3}, {63, 3}, {64, 4}};
    for (const auto& [value, want] : classes)
        EXPECT_EQ(ReactionClass(value), want) << value;

    // The draw a seed gives: RandomBelow(100).
    const auto drawn = [](std::uint32_t seed) {
        // Replays the draw on a separate generator, scaling 15 bits to 0..99, so the game's own
        // sequence is left alone.
        Random15 r;
        r.Seed(seed);
        return static_cast<std::int32_t>(std::int64_t{r.Next()} * 100 >> 15);
    };
    struct Case {
        std::int32_t a, b;
        std::int32_t raised; // a as the test counts it
    };
    // An a of 2 counts as 2 + 25 = 27 while 1, 0 and negative values count as they are. With b at
    // 14 and a draw of d, a = 1 gives d - 40 and a = 2 gives d - 66.
    for (const Case& c : {Case{1, 14, 1}, Case{2, 14, 27}, Case{-40, 0, -40}, Case{0, 3, 0}}) {
        SeedGameRand(31);
        EXPECT_EQ(Chance(c.a, c.b), drawn(31) - c.b - c.raised - 25) << c.a;
    }
    // The comparison is strict: a draw of r is above r - 1 but not above r. The generator is
    // seeded again before each call because the call uses up a draw.
    const std::int32_t r = drawn(77);
    SeedGameRand(77);
    EXPECT_EQ(PercentAbove(r - 1), 1);
    SeedGameRand(77);
    EXPECT_EQ(PercentAbove(r), 0);
}

} // namespace
} // namespace world_test
