// The crew's records: the character table's expansion field by field and its refusals, a
// character's starting state, shifts and own time, group chains, attitudes, met bits and
// doings, and the end score.
#include <string>
#include <vector>

#include "crew/character.h"
#include "world/items.h"
#include "world/station_systems.h"
#include "crew/crew_records.h"
#include "crew/end_score.h"
#include "crew/shift.h"
#include "crew_fixture.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace world_test {
namespace {

// Holds one expected value with the label printed when it fails. Both sides are widened to signed
// 64 bits, so signed, unsigned and true-or-false fields can share one table, and a negative
// coordinate is not confused with a large unsigned number.
struct FieldCase {
    const char* field;
    std::int64_t got;
    std::int64_t want;
};

// Uses a non-fatal check, so one run reports each field that differs and not just the first.
void ExpectFields(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.got, c.want) << c.field;
}

using CrewRecords = CrewFixture;

// Calls the expansion directly instead of NewCrew, because starting the crew resets much of what
// is checked here, such as the met bits, the condition and the talk state.
TEST_F(CrewRecords, TheTableExpandsFieldByField) {
    kalv::testkit::CharacterRecord& c = table.characters[5];
    c = {.flags = 0x86,
         .active = 1,
         .type = 2,
         .group = 3,
         .rank = 6,
         .precedence = 4,
         .home = 200,
         .x = -1200,
         .y = 3400,
         .cell = 17,
         .deck = 3,
         .shift = 1,
         .workTeam = 11,
         .dayOffset = 17300,
         .mood = -20,
         .condition = 1,
         .tiredness = 90,
         .resistance = 70,
         .vitality = 150,
         .propertyBits = 5,
         .secondDoingKind = 9,
         .secondDoingTopic = {0x8000 | 65, 3},
         .bodyType = 2,
         .costumeRow = 4};
    // Relations are indexed by the other character, with the player at 0. Setting the first and
    // last entries here, and skills 0 and 25 below, shows a block that is shifted or cut short.
    c.relations[0] = -90;
    c.relations[63] = 33;
    c.skills[0] = 11;
    c.skills[25] = 12;
    // Fields the description has no name for, and the pointers the expansion skips.
    c.rawBytes = {{2, 0x34},     {3, 0x12},      {12, 7},        {13, 0},         {20, 0xAA},
                  {38, 1},       {40, 5},        {90, 9},        {91, 0},         {92, 44},
                  {93, 1},       {94 + 2, 0x01}, {94 + 3, 0x02}, {94 + 44, 0x00}, {94 + 45, 0x04},
                  {94 + 54, 3},  {282, 1},       {282 + 10, 29}, {282 + 47, 1},   {338 + 68, 6},
                  {338 + 73, 9}, {526, 0x81},    {533, 0x80}};
    // Bytes 22 to 37 hold the script pointers. Filling them with a non-zero pattern proves that
    // the expansion skips them, since the next reference and the header must still come out as
    // none.
    for (std::uint32_t at = 22; at < 38; ++at)
        c.rawBytes[at] = 0xAB;
    // The same trap for the figure's frame pointers, bytes 338 to 401. The range stops before the
    // fields set above at 338 + 68 and 338 + 73, so their values survive the fill.
    for (std::uint32_t at = 338; at < 402; ++at)
        c.rawBytes[at] = 0xCD;
    // The group is given as its eight data bytes, its first member and its own index. The first
    // member 9 is kept as read here; it is starting the crew that chains the groups anew.
    table.groups[2] = {{1, 2, 3, 4, 5, 6, 7, 8}, 9, 2};
    bytes = table.Build();
    ASSERT_TRUE(
        ExpandCharacterTable(bytes.data(), static_cast<std::uint32_t>(bytes.size()), g_CrewState));
    const Character& ch = Ch(5);
    // Values wider than a byte lie low byte first in the record: bytes 2 and 3 are 0x34 and 0x12,
    // giving the searched cell 0x1234, and bytes 92 and 93 are 44 and 1, giving the item head 44 +
    // 256 = 300.
    ExpectFields({
        {"index", ch.index, 5},
        {"flags", ch.flags, 0x86},
        {"searched cell", ch.searchedCell, 0x1234},
        {"x", ch.position.x, -1200},
        {"y", ch.position.y, 3400},
        {"cell", ch.position.cell, 17},
        {"deck", ch.position.deck, 3},
        {"activity head", ch.activityHead, 7},
        {"shift", ch.shift.shift, 1},
        {"work team", ch.shift.workTeam, 11},
        {"day offset", ch.shift.dayOffset, 17300},
        {"countdown", ch.shift.countdown, 0xAA},
        {"script pointers skipped",
         ch.ownScript.next == ScriptRef() && ch.ownScript.header == kNoScriptHeader, 1},
        {"script wait flag", ch.ownScript.waitFlag, 1},
        {"script owner", ch.ownScript.owner, 5},
        {"fact head", ch.factHead, 9},
        {"item head", ch.itemHead, 300},
        {"walker flags", ch.walker.flags, 0x0201},
        {"walker heading", ch.walker.heading, 1024},
        {"route link count", ch.walker.route.linkCount, 3},
        {"destination heading", ch.walker.destinationHeading, -1},
        {"in talk", ch.conversation.inTalk, 1},
        {"sentence verb", ch.conversation.sentence.verb, 29},
        {"turn", ch.conversation.turn, 1},
        {"doing kind", ch.conversation.doingKind, 15},
        {"second doing kind", ch.conversation.secondDoingKind, 9},
        {"second doing topic 0", ch.conversation.secondDoingTopic[0], 0x8000 | 65},
        {"second doing topic 1", ch.conversation.secondDoingTopic[1], 3},
        {"speech slot", ch.conversation.speechSlot, 255},
        {"figure frames skipped",
         ch.figure.rootFrame == nullptr && ch.figure.limbFrames[14] == nullptr, 1},
        {"root slot", ch.figure.rootSlot, -1},
        {"wanted animation", ch.figure.wantedAnimation, 6},
        {"body type", ch.figure.bodyType, 2},
        {"current sequence", ch.figure.currentSequence, 9},
        {"costume row", ch.figure.costumeRow, 4},
        {"one-shot", ch.figure.oneShot, 255},
        {"active", ch.active, 1},
        {"type", ch.type, 2},
        {"group", ch.group, 3},
        {"rank", ch.rank, 6},
        {"precedence", ch.groupPrecedence, 4},
        {"home", ch.home, 200},
        {"mood", ch.mood, -20},
        {"condition", ch.condition, 1},
        {"tiredness", ch.tiredness, 90},
        {"relation to the player", ch.relations[0], -90},
        {"relation to 63", ch.relations[63], 33},
        {"skill 0", ch.skills[0], 11},
        {"skill 25", ch.skills[25], 12},
        {"resistance", ch.resistance, 70},
        {"vitality", ch.vitality, 150},
        {"property bits", ch.propertyBits, 5},
        {"group next", ch.groupNext, 0xFF},
        {"met 0", ch.metBits[0], 0x81},
        {"met 63", ch.metBits[7], 0x80},
        {"group data", g_CrewState.groups[2].data[7], 8},
        {"group first member", g_CrewState.groups[2].firstMember, 9},
        {"group index", g_CrewState.groups[2].ownIndex, 2},
        {"character count", g_CrewState.characterCount, 64},
    });
    // Property p of the scripts is byte p of the personal block.
    const std::uint8_t* block = PersonalBlock(ch);
    // The block is read as unsigned bytes, so the mood -20 shows as 256 - 20 = 236 and the
    // relation -90 as 166. Relations start at property 13, which puts the one to character 63 at
    // 13 + 63 = 76 and the first skill at 77.
    for (const auto& [p, want] : std::vector<std::pair<int, int>>{{0, 1},
                                                                  {3, 6},
                                                                  {5, 200},
                                                                  {9, 236},
                                                                  {13, 166},
                                                                  {76, 33},
                                                                  {77, 11},
                                                                  {104, 70},
                                                                  {106, 5}})
        EXPECT_EQ(block[p], want) << "property " << p;
    EXPECT_EQ(Ch(6).active, 0) << "a character not described is inactive";
    EXPECT_EQ(streams.error.Text(), "");
}

// Each bad index is the first one past its range: group 5, type 4 and home 239. Character 6 has
// the highest group and home still accepted, 4 and 238, and stays active. A bad record costs only
// its own character; the expansion as a whole still succeeds.
TEST_F(CrewRecords, BadRecordsAreTakenOutOfPlayAndAShortTableIsRefused) {
    table.characters[3] = {.active = 1, .group = 5};
    table.characters[4] = {.active = 1, .type = 4};
    table.characters[5] = {.active = 1, .home = 239};
    table.characters[6] = {.active = 1, .group = 4, .home = 238};
    NewCrew();
    EXPECT_EQ(Ch(3).active, 0);
    EXPECT_EQ(Ch(4).active, 0);
    EXPECT_EQ(Ch(5).active, 0);
    EXPECT_EQ(Ch(6).active, 1);
    EXPECT_EQ(Ch(3).groupNext, 0xFF) << "in no group's chain";
    EXPECT_EQ(Ch(4).typeSlot, nullptr);
    EXPECT_EQ(streams.error.Text(),
              "Characters: character 3 names no group; it is made inactive\n"
              "Characters: character 4 names no character type; it is made inactive\n"
              "Characters: character 5 has no Location for a home; it is made inactive\n");

    // The log is emptied so that the last check sees the refusal alone. Rank 99 is a marker that
    // differs from the table's value, so even a partial read of the short table would overwrite it
    // and be noticed.
    streams.error.Clear();
    Ch(6).rank = 99;
    EXPECT_FALSE(ExpandCharacterTable(bytes.data(), kCharacterTableSize - 1, g_CrewState));
    EXPECT_EQ(Ch(6).rank, 99) << "nothing is read";
    EXPECT_EQ(streams.error.Text(),
              "Characters: the table holds 34297 bytes of the 34298 needed; it is not read\n");
}

// The record is deliberately full of leftovers, such as a talk under way, met bits, a condition
// and list heads, so that each quiet value checked below must come from the start and not from an
// empty table.
TEST_F(CrewRecords, ANewCrewStartsQuiet) {
    table.characters[4] = {.active = 1,
                           .type = 3,
                           .group = 2,
                           .home = kHome,
                           .shift = 1,
                           .dayOffset = 500,
                           .condition = 2};
    table.characters[4].rawBytes = {{4, 50},       {12, 3},      {90, 4},       {282, 1},
                                    {282 + 4, 9},  {282 + 6, 2}, {282 + 26, 1}, {282 + 45, 1},
                                    {282 + 52, 8}, {526, 0xFF}};
    NewCrew();
    const Character& ch = Ch(4);
    // Home is Location 190, which the fixture places on deck 2 in cell 10, and the position is
    // taken from there. The day offset 500 is kept because a shift that already has one does not
    // draw another.
    ExpectFields({
        {"index", ch.index, 4},
        {"type slot", ch.typeSlot == &g_CrewState.typeSlots[3], 1},
        {"x", ch.position.x, 0},
        {"cell from home", ch.position.cell, 10},
        {"deck from home", ch.position.deck, 2},
        {"fact head", ch.factHead, 0xFFFF},
        {"activity head", ch.activityHead, 0xFFFF},
        {"condition", ch.condition, 0},
        {"in talk", ch.conversation.inTalk, 0},
        {"partner", ch.conversation.partner, -1},
        {"text request", ch.conversation.textRequest, 0xFFFF},
        {"script line word", ch.conversation.sentence.scriptLine, 0},
        {"part next", ch.conversation.partNext, 0},
        {"activity word", ch.conversation.activityWord, 0},
        {"doing", ch.conversation.doingKind, kDoingNothing},
        {"met bits", ch.metBits[0], 0},
        {"own offset kept", ch.shift.dayOffset, 500},
        {"group chain", g_CrewState.groups[2].firstMember, 4},
        {"activity cursor", g_CrewState.activityCursor, 0},
    });
}

// The offset InitShift draws for a shift with the generator at `seed`.
std::uint16_t DrawnOffset(std::uint32_t seed, std::int32_t shift) {
    // A generator of its own replays the draws, so working out the expected offset does not
    // advance the game's generator.
    Random15 r;
    r.Seed(seed);
    // The order of the two draws matters: the first gives the parity, the second the distance. A
    // 15-bit draw is scaled to 0..179; 16384, for example, gives 16384 x 180 / 32768 = 90.
    const std::int32_t parity = r.Next() & 1;
    const std::int32_t below = static_cast<std::int32_t>(std::int64_t{r.Next()} * 180 >> 15);
    // An odd draw puts the offset at or after the shift's nominal start, an even one at or before
    // it. With a distance of 90, shift 1 gets 17370 or 17190. Shift 0 gets 90 or, counted back
    // from the end of the day, 34470, so the offset does not go negative.
    if (parity) return static_cast<std::uint16_t>(shift * 17280 + below);
    return static_cast<std::uint16_t>(shift ? 17280 - below : 34560 - below);
}

// A seed whose first draw has the parity.
std::uint32_t SeedWithParity(std::int32_t parity) {
    // Tries seeds from 1 upwards and returns the lowest that fits. The loop has no limit of its
    // own and relies on the generator giving both parities among its first draws.
    for (std::uint32_t seed = 1;; ++seed) {
        Random15 r;
        r.Seed(seed);
        if ((r.Next() & 1) == parity) return seed;
    }
}

TEST_F(CrewRecords, ShiftsSpreadOverTheDayAndWorkTeamsShareThem) {
    struct Case {
        const char* name;
        std::int32_t parity;
        std::uint8_t shiftOf2, shiftOf3;
        std::int32_t apart; // 3's offset - 2's, modulo a day
    };
    // The four cases pair both parities with equal and with different shifts. Team mates on
    // different shifts must lie exactly half a day, 17280 units, apart, whichever of the two
    // shifts comes first.
    for (const Case& k :
         {Case{"same shift, odd draw", 1, 0, 0, 0}, Case{"same shift, even draw", 0, 1, 1, 0},
          Case{"shift 0 then 1, even draw", 0, 0, 1, 17280},
          Case{"shift 1 then 0, odd draw", 1, 1, 0, 17280}}) {
        table = {};
        // Characters 0 and 1 are on the same work team as 2 and 3 but keep the offset 0. Character
        // 2 must therefore make its own draw and not take over theirs.
        table.characters[0] = {.active = 1, .shift = 1, .workTeam = 4};
        table.characters[1] = {.active = 1, .shift = 1, .workTeam = 4};
        table.characters[2] = {.active = 1, .home = kHome, .shift = k.shiftOf2, .workTeam = 4};
        // Character 3 is left inactive on purpose. It still gets an offset, derived from its team
        // mate 2, but is not placed at its home.
        table.characters[3] = {.home = kHome + 1, .shift = k.shiftOf3, .workTeam = 4};
        // Every later character already has an offset, so only 2 draws.
        for (std::size_t i = 4; i < 64; ++i)
            table.characters[i].dayOffset = 1;
        // NewCrew seeds the generator just before it starts the crew, so the two draws for
        // character 2 are the first from this seed. If the start drew anything earlier,
        // DrawnOffset would no longer predict them.
        const std::uint32_t seed = SeedWithParity(k.parity);
        NewCrew(seed);
        const std::uint16_t first = DrawnOffset(seed, k.shiftOf2);
        EXPECT_EQ(Ch(2).shift.dayOffset, first) << k.name;
        // A day is added before the remainder because C++ keeps the sign of a negative difference.
        // For offsets 34550 and 17270 the difference is -17280, which becomes 17280.
        EXPECT_EQ((Ch(3).shift.dayOffset - first + 34560) % 34560, k.apart) << k.name;
        EXPECT_EQ(Ch(0).shift.dayOffset, 0) << k.name << ": the player keeps no shift";
        EXPECT_EQ(Ch(1).shift.dayOffset, 0) << k.name;
        EXPECT_EQ(Ch(0).position.deck, 0) << k.name << ": nor a home";
        EXPECT_EQ(Ch(2).position.cell, 10) << k.name << ": at home";
        EXPECT_EQ(Ch(3).position.cell, 0) << k.name << ": inactive, nowhere";
    }
    EXPECT_GT(DrawnOffset(SeedWithParity(0), 0), 34560 - 180) << "shift 0, even draw: 34560 - r";
}

// Own time is the unit of the day plus the offset, modulo 34560: with offset 100 at unit 34500 the
// sum 34600 gives 40.
TEST_F(CrewRecords, OwnTimeRunsRoundTheDayFromTheOffset) {
    ShiftRecord shift;
    struct Case {
        std::uint16_t offset;
        std::int32_t unitOfDay;
        std::int32_t want;
    };
    // The later cases guard the width of the sum. 34500 + 31000 = 65500 still fits 16 bits, but
    // 34559 + 31000 = 65559 does not: a 16-bit sum would wrap to 23 instead of giving 65559 -
    // 34560 = 30999.
    for (const Case& k :
         {Case{0, 0, 0}, Case{100, 34500, 40}, Case{17280, 17280, 0}, Case{34500, 31000, 30940},
          Case{34559, 31000, 30999}, Case{34559, 34559, 34558}}) {
        shift.dayOffset = k.offset;
        g_GameClock.unitOfDay = k.unitOfDay;
        EXPECT_EQ(OwnTime(shift), k.want) << k.offset << " + " << k.unitOfDay;
    }
}

// A group's chain runs from the highest precedence down, and equal precedences keep the order of
// their indices: 5 (7), 3 (5), then 2 and 4 (both 3). These characters are inactive, which does
// not keep them out of a chain.
TEST_F(CrewRecords, GroupsChainByPrecedenceAndShareAttitudes) {
    // Everyone from 2 up is first moved to group 4, so that groups 1 and 2 hold just the
    // characters named below and group 3 stays empty.
    for (std::size_t i = 2; i < 64; ++i)
        table.characters[i].group = 4;
    table.characters[2] = {.group = 1, .precedence = 3};
    table.characters[3] = {.group = 1, .precedence = 5};
    table.characters[4] = {.group = 1, .precedence = 3};
    table.characters[5] = {.group = 1, .precedence = 7};
    table.characters[6] = {.group = 2, .precedence = 1};
    table.characters[7] = {.group = 2, .precedence = 1};
    NewCrew();
    std::vector<std::uint16_t> chain;
    // Reads one place more than the group has members, so the end mark 0xFFFF is checked too.
    for (std::int32_t n = 0; n < 5; ++n)
        chain.push_back(GetGroupMember(1, n));
    EXPECT_EQ(chain, (std::vector<std::uint16_t>{5, 3, 2, 4, 0xFFFF}));
    EXPECT_EQ(GetGroupMember(3, 0), 0xFFFF) << "an empty group";

    // The first call sets the members' attitude to one character, the player; the second sets it
    // to each member of another group. Character 8, in neither group, must stay at 0.
    SetGroupAttitude(g_CrewState.groups[1], 0, -50);
    SetGroupsAttitude(g_CrewState.groups[1], g_CrewState.groups[2], 33);
    for (const std::int32_t m : {2, 3, 4, 5}) {
        EXPECT_EQ(Ch(m).relations[0], -50) << m;
        EXPECT_EQ(Ch(m).relations[6], 33) << m;
        EXPECT_EQ(Ch(m).relations[7], 33) << m;
        EXPECT_EQ(Ch(m).relations[8], 0) << m;
    }
    EXPECT_EQ(Ch(6).relations[0], 0);
    EXPECT_EQ(Ch(6).relations[2], 0) << "one way only";
}

TEST_F(CrewRecords, MetBitsAndDoings) {
    // No crew is started here, so the record may hold what an earlier test left. The met bits are
    // cleared by hand for that reason.
    Character& ch = Ch(9);
    for (std::uint8_t& b : ch.metBits)
        b = 0;
    // Character j has bit j % 8 of byte j / 8. Bits 0 and 7 give 0x81 in byte 0, bit 8 gives 0x01
    // in byte 1 and bit 63 gives 0x80 in byte 7, so both edges of a byte are covered.
    for (const std::int32_t j : {0, 7, 8, 63}) {
        SetMet(ch, j, 1);
        EXPECT_EQ(HasMet(ch, j), 1) << j;
    }
    EXPECT_EQ(ch.metBits[0], 0x81);
    EXPECT_EQ(ch.metBits[1], 0x01);
    EXPECT_EQ(ch.metBits[7], 0x80);
    EXPECT_EQ(HasMet(ch, 9), 0);
    SetMet(ch, 7, 0);
    EXPECT_EQ(HasMet(ch, 7), 0);
    EXPECT_EQ(HasMet(ch, 0), 1);
    SetDoing(ch, 4, 0x8000 | 12, 7);
    EXPECT_EQ(ch.conversation.doingKind, 4);
    EXPECT_EQ(ch.conversation.doingTopic[0], 0x8000 | 12);
    EXPECT_EQ(ch.conversation.doingTopic[1], 7);
}

TEST_F(CrewRecords, TheEndScoreAddsPointsTimeAndTopics) {
    struct Case {
        const char* name;
        std::int32_t points;
        std::int32_t altitude;
        std::int32_t units;
        std::uint32_t topics;
        std::int32_t want;
    };
    // The middle case: s = 145 x 100 / 290 = 50; t = 20 - (10000 - 4000) x 20 / 10000 = 8;
    // k2 = 2 x 3 = 6; (6 + 50 + 8) x 100 / 135 = 47.
    for (const Case& k : {
             // The sum of the three parts is at most 15 + 100 + 20 = 135, which scales to 100. A
             // full time part alone gives 20 x 100 / 135 = 14; eight topics count 16, are capped
             // at 15 and give 15 x 100 / 135 = 11.
             Case{"nothing", 0, 40000, 0, 0, 0},
             Case{"all at their caps", 290, 40000, 1250, 0x7FFF000, 100},
             Case{"a middle case", 145, 40000, 500, 0x7000, 47},
             Case{"past the fall, time at its cap", 0, 40000, 2000, 0, 14},
             Case{"topics capped at 15", 0, 40000, 0, 0xFF000, 11},
             Case{"at the safe altitude", 0, 50000, 0, 0, 14},
             Case{"above it", 0, 58277, 99999, 0, 14},
             Case{"points below nothing count as none", -100, 58277, 0, 0, 14},
         }) {
        g_StationPoints = k.points;
        g_ShipState.altitude = k.altitude;
        g_GameClock.units = k.units;
        // Must come before the topics are set: it clears those of the case before, which would
        // otherwise add to this score.
        InitFacts();
        // Bit n of the mask stands for topic n, so 0x7000 sets topics 12, 13 and 14.
        for (std::int32_t topic = 0; topic < 32; ++topic)
            if (k.topics >> topic & 1) SetTopicBit(kPlayerCharacter, topic);
        EXPECT_EQ(EndScore(), k.want) << k.name;
    }
    // These two globals outlive the test and the fixture does not reset them, so they are put back
    // for the tests that follow.
    g_StationPoints = 0;
    g_ShipState.altitude = 58277;
}

} // namespace
} // namespace world_test
