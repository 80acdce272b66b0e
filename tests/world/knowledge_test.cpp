// Facts and topics: the record's bits, storing and fading, the answers worked out from the
// world per question and rule, a full pool, the saved section and its checks, and topics.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "cleared_records.h"
#include "crew/character.h"
#include "crew/knowledge.h"
#include "crew/shift.h"
#include "port/game_random.h"
#include "support/file_test_support.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/save_stream.h"

namespace world_test {
namespace {

// Puts questions to one character in a small built world and checks the value, the confidence and
// whether the answer was remembered. AddFact takes a record from a shared pool and links it into
// its owner's chain; QueryFact answers from that chain with a confidence that fades with the
// clock, or works the answer out from positions, groups, items and Locations and may store it.
// Facts, topics, clock, random numbers and world tables are all global, so the fixture rebuilds
// them for each test and the case tables do so again for each row. The save tests write the pool,
// topics and time stamps to bytes, then load them whole or altered.
constexpr std::int32_t kOwner = 5;
constexpr std::uint8_t kHomeLocation = 190; // deck 2, cell 10
// Property 15 + g, the standing with group g, is the personal block's byte 82 + g.
constexpr std::int32_t kStandingByte = 82;

// The constructor prepares the world and the destructor empties the fact pool and the deck lists,
// because other tests in the same process share these globals.
class KnowledgeTest : public ::testing::Test {
protected:
    KnowledgeTest() { Reset(); }
    ~KnowledgeTest() override {
        InitFacts();
        for (std::uint16_t& head : g_DeckItemHeads)
            head = kNoItem;
    }

    // An empty world: no facts, no items, Locations open to all at deck 0's cell 0.
    static void Reset() {
        for (std::int32_t i = 0; i < kCharacterCount; ++i) {
            Character& ch = g_CrewState.characters[i];
            ClearCharacter(ch, i);
            // Everyone starts with the same home, a rank too low to open restricted places and
            // group 3. A row then changes only what it is about.
            ch.home = kHomeLocation;
            ch.rank = 2;
            ch.group = 3;
        }
        // The name is kept and the rest of the record replaced. The first byte, 255, is the access
        // mask with all groups' bits set, which makes the place open to all.
        for (Location& l : g_Locations)
            l = Location{.name = l.name, .bytes = {255, 0, 0}};
        // This must follow the loop above, which has just cleared the home's deck and cell with
        // all the others.
        SetLocation(kHomeLocation, 2, 10);
        // A group byte of 255 marks a kind as belonging to no group, so by default its group stops
        // nobody from knowing it.
        for (ItemKind& k : g_ItemKinds)
            ClearItemKind(k, ItemKind{.groupByte = 255});
        for (std::int32_t i = 0; i < kItemInstanceCount; ++i) {
            g_ItemInstances[i] = ItemInstance{};
            g_ItemNext[i] = kNoItem;
        }
        for (std::uint16_t& head : g_DeckItemHeads)
            head = kNoItem;
        g_GameClock = GameClock();
        InitFacts();
        // Some answers are drawn at random. A fixed seed makes each run draw the same ones, so the
        // checks on ranges and on sets of values are repeatable.
        SeedGameRand(11);
        Character& o = Owner();
        o.active = 1;
        o.group = 1;
        // Precedence 3 makes the owner an ordinary member. A value of 1 would make it the group's
        // leader, who knows where the members are.
        o.groupPrecedence = 3;
        Place(o, 3, 4, 0, 0);
    }

    static Character& Owner() { return g_CrewState.characters[kOwner]; }
    static Character& Ch(std::int32_t i) { return g_CrewState.characters[i]; }
    // Takes the deck first and the coordinates last, whereas Position::Set wants x, y, cell and
    // deck. The call below turns them round.
    static void Place(Character& ch, std::uint8_t deck, std::uint16_t cell, std::int16_t x,
                      std::int16_t y) {
        ch.position.Set(x, y, cell, deck);
    }
    // The y is fixed at 0 and the owner stands at 0, 0, so x alone is the distance between them
    // when both are on the same deck.
    static Character& Person(std::int32_t i, std::uint8_t group, std::uint8_t deck,
                             std::uint16_t cell, std::int16_t x = 0) {
        Character& ch = Ch(i);
        ch.active = 1;
        ch.group = group;
        Place(ch, deck, cell, x, 0);
        return ch;
    }
    static void SetLocation(std::int32_t l, std::int16_t deck, std::uint16_t cell) {
        g_Locations[l].deck = deck;
        g_Locations[l].cell = cell;
    }
    // An instance of the kind on the floor of the deck's cell, at the head of the deck's list.
    static void Lay(std::int32_t instance, std::uint16_t kind, std::int32_t deck,
                    std::int32_t cell) {
        ItemInstance& item = g_ItemInstances[instance];
        item.SetKind(kind);
        item.SetHolder(static_cast<std::uint32_t>(deck << 8 | cell));
        // The new item takes over the old head before becoming the head itself; swapping the two
        // lines would link it to itself. The last item laid on a deck is thus the first one found.
        g_ItemNext[instance] = g_DeckItemHeads[deck];
        g_DeckItemHeads[deck] = static_cast<std::uint16_t>(instance);
    }
    static void Hold(Character& ch, std::int32_t instance, std::uint16_t kind) {
        // Links the item into the character's chain as well as marking it held, so no separate
        // build of the chains is needed here.
        ItemInstance& item = g_ItemInstances[instance];
        item.SetKind(kind);
        item.SetHeld(true);
        item.SetHolder(ch.index);
        g_ItemNext[instance] = ch.itemHead;
        ch.itemHead = static_cast<std::uint16_t>(instance);
    }
    static std::int32_t FactsOf(const Character& ch) {
        std::int32_t n = 0;
        // The count stops just past the pool's size. A chain that loops then gives a number too
        // large to match instead of hanging the test.
        for (std::uint16_t i = ch.factHead; i < kFactCount && n <= kFactCount;
             i = g_Knowledge.facts[i].Next())
            ++n;
        return n;
    }

    kalv::test::LibraryStreams streams;
};

TEST(FactRecord, FieldsLieAtTheirBits) {
    Fact f;
    f.SetSubject(0xABC);
    f.SetObject(0x123);
    f.SetType(26);
    f.SetFlag(1);
    f.SetLast(1);
    f.SetOwner(63);
    f.SetNext(4095);
    f.SetValue(0xFFF);
    // Read from the top, 0xDA is the last bit, the flag and then type 26 in six bits; 0x123 is the
    // object and 0xABC the subject.
    EXPECT_EQ(f.words[0], 0xDA123ABCu);
    // The owner fills bits 0 to 6, the next index bits 7 to 18 and the value bits 19 to 30. Owner
    // 63 leaves bit 6 clear, which is why the low byte is 0xBF, and the top bit is clear because
    // type 26 needs no seventh bit.
    EXPECT_EQ(f.words[1], 0x7FFFFFBFu);
    f.SetValue(0x155);
    f.SetSubject(0x1FFF); // wider values keep their low 12 bits and leave the others alone
    EXPECT_EQ(f.Value(), 0x155);
    EXPECT_EQ(f.Next(), 4095);
    EXPECT_EQ(f.Subject(), 0xFFF);
    EXPECT_EQ(f.Object(), 0x123);
    // A type's seventh bit lies in the second word's top bit, apart from the value; the first
    // word keeps the low six.
    for (const std::uint32_t type : {64u, 80u, 127u, 26u}) {
        f.SetType(type);
        EXPECT_EQ(f.Type(), type);
        EXPECT_EQ(f.words[0] >> 24 & 0x3F, type & 0x3F) << type;
        // Type 80 splits into 16 in the first word and 1 here. Going back to 26 at the end of the
        // list shows that the bit is cleared again as well as set.
        EXPECT_EQ(f.words[1] >> 31, type >> 6) << type;
        EXPECT_EQ(f.Value(), 0x155) << type;
        EXPECT_EQ(f.Flag(), 1) << type;
    }
}

TEST_F(KnowledgeTest, ALearnedFactFadesOnePointEvery256Units) {
    g_GameClock.units = 65000; // the age counts across the stamp's wrap
    const std::uint16_t at = AddFact(Owner(), kFactItemAt, 150, 0, 0x305, 0);
    // A stored fact is identified by its index in the pool, so any result below kFactCount means
    // that it was kept.
    ASSERT_LT(at, kFactCount);
    FactAnswer answer;
    // Only the low byte of the result says whether the answer is known, so the tests mask the rest
    // away.
    ASSERT_EQ(QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0) & 0xFF, 1);
    EXPECT_EQ(answer.confidence, 255);
    EXPECT_EQ(answer.value, 0x305);
    // 65000 + 14080 passes 65536 and leaves 13544 in a 16-bit stamp. The age still comes out as
    // 14080 units, or 55 points, and 255 - 55 = 200.
    g_GameClock.units += 256 * 55;
    QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0);
    EXPECT_EQ(answer.confidence, 200);
    // Learning it again refreshes the one fact.
    EXPECT_EQ(AddFact(Owner(), kFactItemAt, 150, 0, 0x306, 0), at);
    QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0);
    EXPECT_EQ(answer.confidence, 255);
    EXPECT_EQ(answer.value, 0x306);
    EXPECT_EQ(FactsOf(Owner()), 1);
    EXPECT_EQ(g_Knowledge.freeCount, kFactCount - 1);
}

TEST_F(KnowledgeTest, OnlyStorableFactsAreStored) {
    // The value packs deck and cell. 200 is a cell on deck 0 and 3328 is deck 13, cell 0; both are
    // refused, while 3327, deck 12 and cell 255, is accepted below.
    EXPECT_EQ(AddFact(Owner(), kFactPersonAt, 7, 0, 200, 0), 0);
    EXPECT_EQ(AddFact(Owner(), kFactPersonAt, 7, 0, 3328, 0), 0);
    EXPECT_EQ(AddFact(Owner(), 27, 7, 0, 0x304, 0), kNoFact);
    EXPECT_EQ(AddFact(Owner(), 1, 7, 0, 0x304, 0), kNoFact);
    // A refused place returns 0, which is also the index of the pool's first fact, so the return
    // value alone cannot prove that nothing was stored. The count does.
    EXPECT_EQ(FactsOf(Owner()), 0);
    EXPECT_LT(AddFact(Owner(), kFactPersonAt, 7, 0, 3327, 0), kFactCount);
    EXPECT_LT(AddFact(Owner(), 39, 7, 0, 2, 0), kFactCount);
    EXPECT_LT(AddFact(Owner(), 80, 150, 0, 9, 0), kFactCount);
    EXPECT_EQ(FactsOf(Owner()), 3);
}

// Types above 63 are kept whole: the holder facts (80) apart from any other type, a type 64
// freed as any fact; a type beyond seven bits is not stored, so it cannot alias another.
TEST_F(KnowledgeTest, HighFactTypesAreKeptWholeAndFreedAsAnyOther) {
    const std::uint16_t holder = AddFact(Owner(), 80, 150, 0, 9, 0);
    const std::uint16_t high = AddFact(Owner(), 64, 150, 0, 3, 0);
    ASSERT_LT(holder, kFactCount);
    ASSERT_LT(high, kFactCount);
    EXPECT_NE(holder, high);
    EXPECT_EQ(g_Knowledge.facts[holder].Type(), 80);
    EXPECT_EQ(g_Knowledge.facts[high].Type(), 64);
    // Cut to seven bits, 144 would become 16 and 128 would become 0, each passing for a different
    // type. Both are refused instead.
    EXPECT_EQ(AddFact(Owner(), 144, 150, 0, 5, 0), kNoFact);
    EXPECT_EQ(AddFact(Owner(), 128, 150, 0, 5, 0), kNoFact);
    FactAnswer answer;
    // The question is where the item is, yet the holder fact answers it. Object 1 tells the caller
    // that the value 9 is a character and not a deck and cell.
    ASSERT_EQ(QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0) & 0xFF, 1);
    EXPECT_EQ(answer.object, 1) << "the holder fact answers";
    EXPECT_EQ(answer.value, 9);
    // Freeing the newer fact must take it off the owner's chain too, leaving the holder fact as
    // both head and only entry.
    FreeFact(high);
    EXPECT_EQ(g_Knowledge.freeCount, kFactCount - 1);
    EXPECT_EQ(FactsOf(Owner()), 1);
    EXPECT_EQ(Owner().factHead, holder);
}

TEST_F(KnowledgeTest, APersonNearbyIsAnsweredFromTheWorld) {
    Person(7, 1, 3, 9, 2500);
    Owner().groupPrecedence = 3;
    // An outdated belief, deck 5 and cell 1, which the sight of the person 2500 units away has to
    // replace.
    AddFact(Owner(), kFactPersonAt, 7, 0, 0x501, 0);
    g_GameClock.units = 256 * 10;
    FactAnswer answer;
    ASSERT_EQ(QueryFact(Owner(), kFactPersonAt, 7, 0, answer, 0) & 0xFF, 1);
    EXPECT_EQ(answer.value, 0x309);
    EXPECT_EQ(answer.confidence, 255);
    // Beyond 3000 units the old fact answers, faded.
    Place(Ch(7), 3, 9, 3001, 0);
    QueryFact(Owner(), kFactPersonAt, 7, 0, answer, 0);
    EXPECT_EQ(answer.value, 0x309); // the nearby answer was stored over the old one
    EXPECT_EQ(answer.confidence, 255);
    // The stored sighting is now three points old. The person has left the deck, so nothing fresh
    // replaces it and the owner goes on believing 0x309 at 252.
    g_GameClock.units += 256 * 3;
    Place(Ch(7), 4, 1, 0, 0);
    QueryFact(Owner(), kFactPersonAt, 7, 0, answer, 0);
    EXPECT_EQ(answer.value, 0x309);
    EXPECT_EQ(answer.confidence, 252);
}

TEST_F(KnowledgeTest, AFullPoolStoresNothingAndQueriesDeriveEachTime) {
    // Forty characters from 9 upwards each learn a series of kinds. No pair of character and kind
    // repeats, since a repeat would refresh a fact instead of using up a new one. The owner,
    // character 5, is left out and knows nothing.
    for (std::int32_t i = 0; i < kFactCount; ++i)
        ASSERT_LT(AddFact(Ch(9 + i % 40), kFactItemAt, 130 + i / 40, 0, 0x300 + i % 40, 0),
                  kFactCount);
    EXPECT_EQ(g_Knowledge.freeCount, 0);
    EXPECT_EQ(AddFact(Owner(), kFactItemAt, 150, 0, 0x305, 0), kNoFact);
    // The item lies in the owner's own cell, so the answer can be had with full confidence from
    // the world.
    Lay(30, 150, 3, 4);
    FactAnswer answer;
    for (std::int32_t round = 0; round < 2; ++round) {
        // The clock moves on 100 points per round. If the first answer had somehow been kept, the
        // second would have faded.
        g_GameClock.units = 256 * 100 * (round + 1);
        ASSERT_EQ(QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0) & 0xFF, 1);
        EXPECT_EQ(answer.value, 0x304);
        EXPECT_EQ(answer.confidence, 255) << "derived again, not faded";
    }
    // The answer was given without being remembered: a failed store must not leave the owner's
    // chain pointing anywhere.
    EXPECT_EQ(Owner().factHead, kNoFact);
}

// One question put to the owner (character 5 of group 1, on deck 3 in cell 4 at 0,0, at home in
// deck 2's cell 10) after the world is set up.
struct DeriveCase {
    // The name is printed with each failed check, because the rows share one loop.
    const char* name;
    std::function<void()> setup;
    std::int32_t type;
    std::int32_t subject;
    std::int32_t object;
    // Compared with the low byte of QueryFact's result. When it is 0 the confidence bounds are not
    // looked at.
    std::int32_t known;
    std::int32_t value; // -1: any
    // Both bounds are included. Equal bounds demand an exact confidence, and a range is for
    // answers drawn at random.
    std::int32_t lowest, highest;
    std::int32_t heldBy = 0; // the answer's object: 1 when the value names a holder
    std::int32_t stored = 0; // facts the owner holds afterwards
    std::int32_t owner = kOwner;
};

TEST_F(KnowledgeTest, AnswersAreWorkedOutFromTheWorld) {
    // Both helpers return a setup to run later rather than changing the world now, since Reset
    // comes between building the table and running a row. They capture by copy because their
    // parameters are gone by then.
    auto person = [](std::int32_t i, std::uint8_t g, std::uint8_t d, std::uint16_t c,
                     std::int16_t x = 0) { return [=] { Person(i, g, d, c, x); }; };
    auto location = [](std::int32_t l, std::int16_t d, std::uint16_t c, std::uint8_t access = 255,
                       std::int16_t place = 0) {
        return [=] {
            SetLocation(l, d, c);
            g_Locations[l].bytes[0] = access;
            g_Locations[l].place = place;
        };
    };
    // Rows are grouped by question, and neighbours differ by one condition. For instance, group
    // byte 0x23 is known to the owner of group 1 as crew, while the player, in group 3, is asked
    // about 0x24 because neither of its digits is 3.
    const DeriveCase cases[] = {
        {"access: open to all", location(20, 3, 1), 1, 7, 20, 1, 255, 255, 255},
        {"access: a person of group 0",
         [&] {
             // The mask 0x04 has just bit 2 set, for group 2. A person of group 0 is let in
             // although that bit is not its own.
             location(20, 3, 1, 0x04)();
             person(7, 0, 5, 1)();
         },
         1, 7, 20, 1, 0x04, 255, 255},
        {"access: a rank above 4",
         [&] {
             // Rank 5 gives full certainty. The person is in group 2 and has the bit as well, but
             // the bit alone would not be enough, as the rows below show.
             location(20, 3, 1, 0x04)();
             person(7, 2, 5, 1)();
             Ch(7).rank = 5;
         },
         1, 7, 20, 1, 0x04, 255, 255},
        {"access: the group's bit with a good standing",
         [&] {
             // Standing with group 2 is byte 82 + 2 = 84 of the owner's personal block. With it
             // raised to 10 the group's bit counts, at confidence 50.
             location(20, 3, 1, 0x04)();
             person(7, 2, 5, 1)();
             PersonalBlock(Owner())[kStandingByte + 2] = 10;
         },
         1, 7, 20, 1, 0x04, 50, 50},
        {"access: a liking for a person is no standing with a group",
         [&] {
             // Likings lie in a separate array, indexed by person. Raising entries 4 and 7 must
             // not be taken for a standing with group 2, so access stays unknown even though the
             // mask is still given as the value.
             location(20, 3, 1, 0x04)();
             person(7, 2, 5, 1)();
             Owner().relations[2 + 2] = 10;
             Owner().relations[7] = 10;
         },
         1, 7, 20, 0, 0x04, 0, 255},
        {"access: without the group's bit",
         [&] {
             // 0x08 is group 3's bit, so a person of group 2 has no claim through its group.
             location(20, 3, 1, 0x08)();
             person(7, 2, 5, 1)();
         },
         1, 7, 20, 0, -1, 0, 255},
        {"item: a fixed kind's own instance", [] { Lay(50, 50, 7, 3); }, kFactItemAt, 50, 0, 1,
         0x703, 200, 200, 0, 1},
        {"item: one the owner holds", [] { Hold(Owner(), 40, 150); }, kFactItemAt, 150, 0, 1,
         kOwner, 255, 255, 1},
        {"item: one in the owner's cell", [] { Lay(41, 160, 3, 4); }, kFactItemAt, 160, 0, 1, 0x304,
         255, 255, 0, 1},
        {"item: a kind of no group on the owner's deck", [] { Lay(42, 170, 3, 9); }, kFactItemAt,
         170, 0, 1, 0x309, 200, 200, 0, 1},
        {"item: a kind of the owner's group",
         [] {
             // The byte holds two groups, one per hex digit. 0x41 names groups 4 and 1, and the
             // owner is in group 1.
             g_ItemKinds[172].groupByte = 0x41;
             Lay(42, 172, 3, 9);
         },
         kFactItemAt, 172, 0, 1, 0x309, 200, 200, 0, 1},
        {"item: a kind of other groups",
         [] {
             // Groups 2 and 3 do not include the owner's group 1, so the item is not known
             // although it lies on the owner's deck.
             g_ItemKinds[171].groupByte = 0x23;
             Lay(42, 171, 3, 9);
         },
         kFactItemAt, 171, 0, 0, -1, 0, 255},
        {"item: a skill the owner lacks",
         [] {
             // Skill 5 at 3 is one short of what is needed; the next case raises it to 4 and the
             // item becomes known.
             g_ItemKinds[173].skill = 5;
             Owner().skills[5] = 3;
             Lay(42, 173, 3, 9);
         },
         kFactItemAt, 173, 0, 0, -1, 0, 255},
        {"item: a skill the owner has",
         [] {
             g_ItemKinds[173].skill = 5;
             Owner().skills[5] = 4;
             Lay(42, 173, 3, 9);
         },
         kFactItemAt, 173, 0, 1, 0x309, 200, 200, 0, 1},
        {"item: the first on the deck is held",
         [] {
             // A held item is put at the head of deck 3's list on purpose. Its holder field names
             // character 9, and reading that as a deck and cell would give a false place.
             Hold(Ch(9), 43, 174);
             g_DeckItemHeads[3] = 43;
         },
         kFactItemAt, 174, 0, 0, -1, 0, 255},
        {"item: none on the deck", [] { Lay(42, 170, 4, 9); }, kFactItemAt, 170, 0, 0, -1, 0, 255},
        {"person: the player", person(0, 3, 6, 2), kFactPersonAt, 0, 0, 1, 0x602, 255, 255},
        {"person: of the group, the owner leading it",
         [&] {
             // The person is three decks away and still known exactly, because precedence 1 makes
             // the owner the leader of their shared group.
             person(7, 1, 6, 2)();
             Owner().groupPrecedence = 1;
         },
         kFactPersonAt, 7, 0, 1, 0x602, 255, 255},
        {"person: in the owner's cell", person(7, 3, 3, 4, 3500), kFactPersonAt, 7, 0, 1, 0x304,
         255, 255},
        {"person: within 3000 units", person(7, 3, 3, 8, 2000), kFactPersonAt, 7, 0, 1, 0x308, 255,
         255, 0, 1},
        {"person: a script keeps it hidden",
         [&] {
             // The person stands close enough to be seen, so the flag alone is what withholds the
             // answer.
             person(7, 3, 3, 8)();
             Ch(7).flags = CharacterFlag::kScriptFlag;
         },
         kFactPersonAt, 7, 0, 0, -1, 0, 255},
        {"person: not active", [] { Ch(7).active = 0; }, kFactPersonAt, 7, 0, 0, -1, 0, 0},
        {"person: of another group, well regarded, is where its duty puts it",
         [&] {
             // Without a work team the duty place is the home, here deck 4 and cell 11, or 0x40B.
             // The answer is that place and not deck 6, where the person really stands. A regard
             // of 20 gives confidence 110.
             person(7, 3, 6, 2)();
             Ch(7).home = 191;
             SetLocation(191, 4, 11);
             Ch(7).shift.workTeam = kNoWorkTeam;
             Owner().relations[7] = 20;
         },
         kFactPersonAt, 7, 0, 1, 0x40B, 110, 110, 0, 1},
        {"person: of another group, ill regarded, a guess",
         [&] {
             // The guess may be the true place or a random Location, so the row accepts any value
             // and checks the confidence: 80 for a regard of -40.
             person(7, 3, 6, 2)();
             Owner().relations[7] = -40;
             for (std::int32_t l = 0; l < 162; ++l)
                 SetLocation(l, 5, 5);
         },
         kFactPersonAt, 7, 0, 1, -1, 80, 80, 0, 1},
        {"person: of the own group, a guess", person(7, 1, 6, 2), kFactPersonAt, 7, 0, 1, -1, 100,
         100, 0, 1},
        {"place: the owner's cell", location(21, 3, 4), 27, 21, 0, 1, 21, 223, 223},
        {"place: the owner's deck", location(21, 3, 7), 27, 21, 0, 1, 21, 176, 176},
        {"place: the owner's home", location(21, 2, 10), 27, 21, 0, 1, 21, 255, 255},
        {"place: the home's deck", location(21, 2, 1), 27, 21, 0, 1, 21, 176, 176},
        {"place: a deck of the owner's group", location(21, 8, 1), 27, 21, 0, 1, 21, 96, 175},
        {"place: any other deck", location(21, 11, 1), 27, 21, 0, 1, 21, 32, 159},
        {"kind name: a fixed kind", [] { g_ItemKinds[50].groupByte = 0x23; }, 28, 50, 0, 1, 1, 255,
         255, 0, 0, 0},
        {"kind name: another group's, to the crew", [] { g_ItemKinds[171].groupByte = 0x23; }, 28,
         171, 0, 1, 1, 255, 255},
        {"kind name: another group's, to the player", [] { g_ItemKinds[171].groupByte = 0x24; }, 28,
         171, 0, 0, -1, 0, 255, 0, 0, 0},
        {"instance: a kind the owner may know",
         [] {
             Lay(44, 170, 6, 1);
             g_ItemInstances[44].SetQuantity(100);
         },
         37, 44, 0, 1, 44, 7, 7},
        {"instance: one it may not",
         [] {
             // The instance's own number still comes back as the value, so a caller has to look at
             // the known byte before using it.
             g_ItemKinds[171].groupByte = 0x23;
             Lay(44, 171, 6, 1);
             g_ItemInstances[44].SetQuantity(100);
         },
         37, 44, 0, 0, 44, 0, 0},
        {"vitality: the owner's own", [] { Owner().vitality = 77; }, 38, kOwner, 0, 1, 77, 255,
         255},
        {"vitality: in the owner's cell",
         [&] {
             // Sharing the owner's cell is enough for full confidence, although the person belongs
             // to another group.
             person(7, 3, 3, 4)();
             Ch(7).vitality = 60;
         },
         38, 7, 0, 1, 60, 255, 255},
        {"vitality: of the group, far",
         [&] {
             person(7, 1, 6, 1)();
             Ch(7).vitality = 60;
             Owner().relations[7] = 20;
         },
         38, 7, 0, 1, 60, 120, 120},
        {"vitality: another group, not liked", person(7, 3, 6, 1), 38, 7, 0, 0, -1, 0, 255},
        {"vitality: another group, liked",
         [&] {
             // Both conditions are needed for another group's member: a standing with group 3, at
             // byte 85, and a regard for the person. The person's vitality was never set, hence
             // the value 0.
             person(7, 3, 6, 1)();
             PersonalBlock(Owner())[kStandingByte + 3] = 10;
             Owner().relations[7] = 20;
         },
         38, 7, 0, 1, 0, 130, 130},
        {"vitality: hidden by a script",
         [&] {
             person(7, 3, 3, 4)();
             Ch(7).flags = CharacterFlag::kScriptFlag;
         },
         38, 7, 0, 0, -1, 0, 255},
        {"status: standing at its watch cell", location(22, 3, 9, 0x04, 4), 39, 22, 0, 1, -1, 255,
         255},
        {"status: restricted elsewhere", location(22, 3, 9, 0x04, 5), 39, 22, 0, 0, -1, 0, 255},
        {"status: open, on the owner's deck", location(22, 3, 9, 255, 5), 39, 22, 0, 1, -1, 200,
         200},
        {"status: open, three decks away", location(22, 6, 9), 39, 22, 0, 1, -1, 90, 90},
        {"status: open, far away", location(22, 9, 9), 39, 22, 0, 1, -1, 32, 32},
        {"holder: the owner holds one", [] { Hold(Owner(), 40, 150); }, 80, 150, 0, 1, kOwner, 255,
         255, 1},
        {"holder: the owner holds none", [] { Hold(Ch(9), 40, 150); }, 80, 150, 0, 0, -1, 0, 255},
    };
    for (const DeriveCase& k : cases) {
        // Stored facts and changed kinds from the previous row would otherwise answer this one.
        Reset();
        k.setup();
        FactAnswer answer;
        const std::int32_t known = QueryFact(Ch(k.owner), k.type, k.subject, k.object, answer, 0);
        EXPECT_EQ(known & 0xFF, k.known) << k.name;
        if (k.value >= 0) {
            EXPECT_EQ(answer.value, k.value) << k.name;
        }
        if (k.known) {
            EXPECT_GE(answer.confidence, k.lowest) << k.name;
            EXPECT_LE(answer.confidence, k.highest) << k.name;
            // For these two questions the object says how to read the value, as a holder's index
            // or as a deck and cell. Other types do not use it that way.
            if (k.type == kFactItemAt || k.type == 80) {
                EXPECT_EQ(answer.object, k.heldBy) << k.name;
            }
        }
        // The count separates answers worth remembering from those worked out each time. An item
        // in the owner's own hands stores nothing, while one seen on a floor leaves one fact.
        EXPECT_EQ(FactsOf(Ch(k.owner)), k.stored) << k.name;
    }
}

// Where a place far from the owner's deck and home lies is known better on the decks of the
// owner's group: 96..175 there, 32..159 elsewhere, drawn anew at each question.
TEST_F(KnowledgeTest, APlaceIsKnownBetterOnTheDecksOfTheOwnersGroup) {
    const struct Case {
        std::uint8_t group;
        std::int16_t deck;
        bool groupDeck;
    } cases[] = {
        {0, 11, true}, {1, 8, true},  {1, 11, false}, {2, 5, true},   {3, 11, true},
        {3, 8, false}, {4, 6, true},  {4, 10, true},  {4, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << int{c.group} << ", deck " << c.deck);
        Reset();
        Owner().group = c.group;
        // The decks in the table avoid 3 and 2, where the owner stands and lives, since those have
        // confidences of their own that would hide the group's effect.
        SetLocation(21, c.deck, 1);
        std::int32_t lowest = 255, highest = 0;
        for (std::int32_t draw = 0; draw < 40; ++draw) {
            FactAnswer answer;
            // Type 27 is not a storable fact, so each of the 40 questions draws a new confidence
            // instead of repeating the first.
            ASSERT_EQ(QueryFact(Owner(), 27, 21, 0, answer, 0) & 0xFF, 1);
            lowest = std::min<std::int32_t>(lowest, answer.confidence);
            highest = std::max<std::int32_t>(highest, answer.confidence);
        }
        EXPECT_GE(lowest, c.groupDeck ? 96 : 32);
        EXPECT_LE(highest, c.groupDeck ? 175 : 159);
        if (!c.groupDeck) {
            // The two ranges overlap from 96 to 159, so staying within the bounds would not tell
            // them apart. At least one draw has to fall below the group deck's lowest value.
            EXPECT_LT(lowest, 96);
        }
    }
}

// Where a person far from the owner is, as the owner guesses it (person 7 stands on deck 6 in
// cell 2; its duty puts it at home, deck 4's cell 11; every Location drawn at random lies in
// deck 5's cell 5): one of its own group one time in two where its duty puts it; one of another
// group where its duty puts it when well regarded, and otherwise one time in five at a random
// Location; a duty place that is the owner's own place is no guess.
TEST_F(KnowledgeTest, APersonFarAwayIsGuessedByItsGroupAndRegard) {
    // Three different decks, so each value seen says which kind of guess produced it.
    constexpr std::int32_t kTrue = 0x602, kDuty = 0x40B, kRandom = 0x505;
    const struct Case {
        const char* name;
        std::uint8_t group;
        std::int8_t relation;
        bool dutyAtTheOwners;
        std::vector<std::int32_t> values; // every value seen in the draws
        std::int32_t confidence;
    } cases[] = {
        {"of the own group", 1, 0, false, {kTrue, kDuty}, 100},
        {"of the own group, on duty where the owner is", 1, 0, true, {kTrue}, 100},
        {"of another group, well regarded", 3, 20, false, {kDuty}, 110},
        {"of another group, ill regarded", 3, -40, false, {kTrue, kRandom}, 80},
        {"of another group, well regarded, on duty where the owner is", 3, 20, true,
         {kTrue, kRandom}, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // A random Location is drawn from these 162. Giving them all one place makes every such
        // draw the same value. Home 191 lies outside them and is set separately.
        for (std::int32_t l = 0; l < 162; ++l)
            SetLocation(l, 5, 5);
        Character& person = Person(7, c.group, 6, 2);
        person.home = 191;
        person.shift.workTeam = kNoWorkTeam;
        // Puts the duty place in the owner's own cell. The owner can see that the person is not
        // there, so this guess must never appear.
        if (c.dutyAtTheOwners)
            SetLocation(191, 3, 4);
        else
            SetLocation(191, 4, 11);
        Owner().relations[7] = c.relation;
        std::vector<std::int32_t> seen;
        for (std::int32_t draw = 0; draw < 40; ++draw) {
            FactAnswer answer;
            // Calls the derivation directly. QueryFact would store the first guess and repeat it,
            // and the other outcomes would never be seen.
            ASSERT_EQ(DeriveFact(Owner(), kFactPersonAt, 7, 0, answer) & 0xFF, 1);
            // The confidence depends on the group and the regard, not on which guess was drawn.
            EXPECT_EQ(answer.confidence, c.confidence);
            if (std::find(seen.begin(), seen.end(), answer.value) == seen.end())
                seen.push_back(answer.value);
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::int32_t> want = c.values;
        std::sort(want.begin(), want.end());
        // The sets must match exactly: no unexpected place may turn up, and each expected one has
        // to appear at least once in the 40 draws.
        EXPECT_EQ(seen, want);
    }
}

TEST_F(KnowledgeTest, TheDeriveFlagAndTheOneQueryRequestToIgnoreHeldItems) {
    Lay(41, 160, 3, 4);
    // The stored place, deck 7 and cell 7, disagrees with the item lying in the owner's cell, so
    // the value shows which source answered. The last argument sets the flag that permits working
    // it out again.
    AddFact(Owner(), kFactItemAt, 160, 0, 0x707, 1);
    FactAnswer answer;
    QueryFact(Owner(), kFactItemAt, 160, 0, answer, 0);
    EXPECT_EQ(answer.value, 0x707) << "the fact answers when not asked to derive";
    EXPECT_EQ(answer.flag, 1);
    QueryFact(Owner(), kFactItemAt, 160, 0, answer, kQueryDerive);
    EXPECT_EQ(answer.value, 0x304) << "asked to derive, a flagged fact is worked out again";
    EXPECT_EQ(answer.flag, 0);

    // What the owner holds (in hand or by a holder fact) answers first, unless ignored once.
    Hold(Owner(), 40, 150);
    // The fact names character 9 although the owner has one in hand. The expected 9, rather than
    // 5, shows that the stored holder fact comes before the owner's own items.
    AddFact(Owner(), 80, 150, 0, 9, 0);
    Lay(42, 150, 3, 9);
    QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0);
    EXPECT_EQ(answer.object, 1);
    EXPECT_EQ(answer.value, 9);
    // The request is a global switch that the query itself puts back to 0. It hides both the item
    // in hand and the holder fact, leaving the one on the floor at 0x309.
    g_Knowledge.ignoreOwnItems = 1;
    QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0);
    EXPECT_EQ(answer.object, 0);
    EXPECT_EQ(answer.value, 0x309);
    EXPECT_EQ(g_Knowledge.ignoreOwnItems, 0);
    QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0);
    EXPECT_EQ(answer.object, 1) << "the request lasts one query";
}

TEST_F(KnowledgeTest, TheSavedSectionRoundTripsItsBytes) {
    g_GameClock.units = 1234;
    AddFact(Owner(), kFactItemAt, 150, 0, 0x305, 1);
    AddFact(Ch(9), kFactPersonAt, 7, 0, 0x402, 0);
    SetTopicBit(9, 100);
    SetTopicBit(kOwner, 3);
    // The four spare bytes let a section that runs too long show in the cursor check.
    std::vector<std::uint8_t> first(kFactsSectionBytes + 4, 0xEE);
    g_SaveStream.Open(first.data(), static_cast<std::uint32_t>(first.size()));
    SaveFacts();
    ASSERT_EQ(g_SaveStream.Cursor(), static_cast<std::uint32_t>(kFactsSectionBytes));
    EXPECT_EQ(first[0] | first[1] << 8, 2);              // the free head
    EXPECT_EQ(first[2] | first[3] << 8, kFactCount - 2); // the free count
    // Each character's row is 16 bytes and starts after the 4-byte head. Topic 100 is in byte 100
    // / 8 = 12 at bit 4, which is 0x10.
    EXPECT_EQ(first[4 + 9 * 16 + 12], 0x10);             // topic 100 of character 9
    // The time stamps follow the topics and the facts, at 4 + 1024 + 8192 = 9220. The first one
    // belongs to fact 0, stored when the clock read 1234.
    EXPECT_EQ(first[4 + 1024 + 8 * 1024] | first[4 + 1024 + 8 * 1024 + 1] << 8, 1234);
    // The heads of the chains belong to the characters and are not part of this section. The test
    // carries the owner's head over by hand, or the loaded facts could not be reached.
    const std::uint16_t head = Owner().factHead;

    InitFacts();
    g_SaveStream.Open(first.data(), kFactsSectionBytes);
    LoadFacts();
    EXPECT_FALSE(g_SaveStream.Failed());
    Owner().factHead = head;
    FactAnswer answer;
    QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0);
    EXPECT_EQ(answer.value, 0x305);
    // Full confidence shows that the stamp came back too, since the clock has not moved since the
    // fact was stored.
    EXPECT_EQ(answer.confidence, 255);
    EXPECT_EQ(TestTopicBit(9, 100), 1);
    EXPECT_EQ(TopicToTell(kOwner, 9), 3);
    std::vector<std::uint8_t> second(kFactsSectionBytes, 0);
    g_SaveStream.Open(second.data(), kFactsSectionBytes);
    SaveFacts();
    EXPECT_TRUE(std::equal(second.begin(), second.end(), first.begin()));
    EXPECT_EQ(streams.error.Text(), "");
}

// A holder fact (80) saves the low six bits of its type where they always lay and the seventh in
// the second word's spare top bit; a game saved with only the six (as 16) reads back as 80.
TEST_F(KnowledgeTest, HolderFactsReadBackWithOrWithoutTheTypesSeventhBit) {
    const std::uint16_t holder = AddFact(Owner(), 80, 150, 0, 9, 0);
    ASSERT_LT(holder, kFactCount);
    std::vector<std::uint8_t> bytes(kFactsSectionBytes, 0);
    g_SaveStream.Open(bytes.data(), kFactsSectionBytes);
    SaveFacts();
    // Facts are 8 bytes each, after the head and the topics. Byte 3 of a record is the top of its
    // first word and byte 7 the top of its second.
    const std::size_t first = 4 + 1024 + holder * 8;
    EXPECT_EQ(bytes[first + 3] & 0x3F, 16);
    EXPECT_EQ(bytes[first + 7] >> 7, 1);
    // The complete form has to be tried first, because the second round strips the bit from the
    // same buffer.
    for (const bool sixBits : {false, true}) {
        SCOPED_TRACE(sixBits ? "six bits" : "seven bits");
        if (sixBits) bytes[first + 7] &= 0x7F;
        InitFacts();
        g_SaveStream.Open(bytes.data(), kFactsSectionBytes);
        LoadFacts();
        Owner().factHead = holder;
        // Without its seventh bit the type reads as 16. The loader must turn that back into 80, or
        // the query below would no longer find a holder.
        EXPECT_EQ(g_Knowledge.facts[holder].Type(), 80);
        FactAnswer answer;
        ASSERT_EQ(QueryFact(Owner(), kFactItemAt, 150, 0, answer, 0) & 0xFF, 1);
        EXPECT_EQ(answer.object, 1);
        EXPECT_EQ(answer.value, 9);
    }
    EXPECT_EQ(streams.error.Text(), "");
}

TEST_F(KnowledgeTest, LoadingMakesBadIndicesNoneAndChainWalksEnd) {
    std::vector<std::uint8_t> bytes(kFactsSectionBytes, 0);
    g_SaveStream.Open(bytes.data(), kFactsSectionBytes);
    SaveFacts();
    // Gives direct access to one of a fact's two words inside the saved bytes, so a single field
    // can be spoiled while the others stay valid.
    auto word = [&](std::int32_t fact, std::int32_t w) -> std::uint32_t& {
        return *reinterpret_cast<std::uint32_t*>(&bytes[4 + 1024 + fact * 8 + w * 4]);
    };
    bytes[0] = 0xD0; // free head 2000
    bytes[1] = 0x07;
    word(5, 1) = (word(5, 1) & ~(0xFFFu << 7)) | 1500u << 7; // next beyond the pool
    word(6, 1) = (word(6, 1) & ~0x7Fu) | 100u;               // an owner beyond the crew
    word(7, 1) = (word(7, 1) & ~(0xFFFu << 7)) | 7u << 7;    // a chain that loops
    // Type 25 is never the type searched for below, so the walk finds no match to stop at and
    // depends on its own limit.
    word(7, 0) = 25u << 24;
    g_SaveStream.Open(bytes.data(), kFactsSectionBytes);
    LoadFacts();
    EXPECT_EQ(g_Knowledge.freeHead, kFactChainEnd);
    EXPECT_EQ(g_Knowledge.facts[5].Next(), kFactChainEnd);
    EXPECT_EQ(g_Knowledge.facts[6].Owner(), 0x7F);
    // The three are the free head, fact 5's next index and fact 6's owner. Fact 7 points to
    // itself, which is an index within the pool, so the loop is not counted and must be survived
    // by the walks.
    EXPECT_EQ(streams.error.Text(), "LoadFacts : 3 bad indices in the saved facts; none\n");
    EXPECT_EQ(FindFact(7, 26, 0, 0), kNoFact) << "a looping chain is walked a pool's length";
    // Losing the free head makes the pool act as full: storing fails cleanly rather than following
    // the bad index.
    EXPECT_EQ(AddFact(Owner(), kFactItemAt, 150, 0, 0x305, 0), kNoFact) << "no free head";
}

TEST_F(KnowledgeTest, TopicsStayInTheirRowsAndAreToldLowestFirst) {
    // With 16 bytes per row, topic 128 would be bit 0 of the next character's row, which is why
    // that row is checked afterwards.
    for (const std::int32_t topic : {-1, 128, 300}) {
        SetTopicBit(kOwner, topic);
        EXPECT_EQ(TestTopicBit(kOwner, topic), 0) << topic;
    }
    EXPECT_EQ(TestTopicBit(kOwner + 1, 0), 0) << "nothing spilled into the next row";
    EXPECT_EQ(TopicToTell(kOwner, 9), 0xFFFF);
    SetTopicBit(kOwner, 40);
    SetTopicBit(kOwner, 127);
    SetTopicBit(kOwner, 12);
    // Set last on purpose: the most recent topic is remembered apart from the bits and is offered
    // before the others.
    SetTopicBit(kOwner, 4);
    EXPECT_EQ(TestTopicBit(kOwner, 127), 1);
    EXPECT_EQ(TopicToTell(kOwner, 9), 4) << "the last topic set";
    SetTopicBit(9, 4);
    // The listener now has topic 4, so the last topic is passed over and the search goes through
    // topics 0 to 31 from the bottom.
    EXPECT_EQ(TopicToTell(kOwner, 9), 12) << "the lowest the listener lacks";
    SetTopicBit(9, 12);
    EXPECT_EQ(TopicToTell(kOwner, 9), 0xFFFF) << "topics above 31 only as the last one";
    // The bit was already set, but setting it again makes 40 the last topic once more, the one way
    // a topic above 31 is offered.
    SetTopicBit(kOwner, 40);
    EXPECT_EQ(TopicToTell(kOwner, 9), 40);
    ClearTopicBit(kOwner, 40);
    EXPECT_EQ(TestTopicBit(kOwner, 40), 0);
    EXPECT_EQ(TopicToTell(kOwner, 9), 0xFFFF) << "a cleared last topic is forgotten";
}

TEST_F(KnowledgeTest, FreedFactsReturnToThePoolOnce) {
    const std::uint16_t a = AddFact(Owner(), kFactItemAt, 150, 0, 0x305, 0);
    const std::uint16_t b = AddFact(Owner(), kFactItemAt, 151, 0, 0x305, 0);
    const std::uint16_t c = AddFact(Owner(), kFactItemAt, 152, 0, 0x305, 0);
    FreeFact(b);
    // The second call must change nothing. Linking the same record into the free list twice would
    // later hand it to two owners.
    FreeFact(b);
    EXPECT_EQ(g_Knowledge.freeCount, kFactCount - 2);
    EXPECT_EQ(FactsOf(Owner()), 2);
    // The middle fact of the chain was freed, so reaching the oldest one from the head shows that
    // its neighbours were joined again.
    EXPECT_EQ(FindFact(Owner().factHead, kFactItemAt, 150, 0), a);
    EXPECT_EQ(AddFact(Ch(9), kFactItemAt, 151, 0, 0x305, 0), b) << "the freed one is taken next";
    FreeCharacterFacts(Owner());
    EXPECT_EQ(Owner().factHead, kNoFact);
    EXPECT_EQ(g_Knowledge.freeCount, kFactCount - 1);
    // The free list works as a stack. The owner's facts went back with c first and a last, so a is
    // the next to be taken and c follows it. The fact now held by character 9 is not among them.
    EXPECT_EQ(g_Knowledge.freeHead, a);
    EXPECT_EQ(g_Knowledge.facts[a].Next(), c);
}

} // namespace
} // namespace world_test
