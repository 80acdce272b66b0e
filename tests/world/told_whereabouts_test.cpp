// A line telling where someone is, shown to the player: the crew shown near the player who are
// less sure of that person's whereabouts than the line take up the place it names.
#include <gtest/gtest.h>

#include "crew/conversation_block.h"
#include "crew/knowledge.h"
#include "crew/reply_text.h"
#include "walker_world.h"
#include "world/game_clock.h"

namespace world_test {
namespace {

constexpr std::int32_t kPerson = 7;
constexpr std::int32_t kOldPlace = 2 << 8 | 5;
constexpr std::int32_t kToldPlace = 3 << 8 | 7; // Location 20

class ToldWhereabouts : public WalkerWorld {
protected:
    ToldWhereabouts() {
        g_CurrentDeck = 3;
        for (Cell& cell : g_Cells)
            cell.used = kFixedCellGroups;
        for (const std::int32_t cell : {1, 2, 3})
            g_Cells[cell].flags = CellFlag::kVisible | CellFlag::kStreamed;
        g_Locations[20].deck = 3;
        g_Locations[20].cell = 7;
        g_GameClock = GameClock();
        InitFacts();
        // The player stands at (0, 0) in cell 1, outside every Location.
        Ch(kPlayerCharacter).position.Set(0, 0, 1, 3);
    }
    ~ToldWhereabouts() override {
        InitFacts();
        g_GameClock = GameClock();
    }
    // Character c on the place, shown, believing the person to be at the old place since the
    // given clock units.
    Character& Bystander(std::int32_t c, std::int32_t place, std::int32_t cell,
                         std::int32_t learnedAt) {
        Character& ch = Stand(c, 3, place, cell);
        AttachWalkerFigure(ch);
        if (learnedAt >= 0) Learn(ch, learnedAt);
        return ch;
    }
    static void Learn(Character& ch, std::int32_t at) {
        const std::uint32_t now = g_GameClock.units;
        g_GameClock.units = static_cast<std::uint32_t>(at);
        AddFact(ch, kFactPersonAt, kPerson, 0, kOldPlace, 0);
        g_GameClock.units = now;
    }
    static std::int32_t Believed(const Character& ch) {
        const std::uint16_t fact = FindFact(ch.factHead, kFactPersonAt, kPerson, 0);
        return fact == kNoFact ? -1 : g_Knowledge.facts[fact].Value();
    }
};

TEST_F(ToldWhereabouts, LessSureCrewNearThePlayerTakeUpThePlaceTold) {
    // At 256 x 200 units: a fact learned at 0 answers with 55 (grade 1), one learned now 255.
    Character& unsure = Bystander(3, 0, 1, 0);
    Character& sure = Bystander(4, 1, 1, 256 * 200);
    Character& knowsNothing = Bystander(5, 5, 2, -1);
    Character& inAnotherLocation = Bystander(6, 2, 3, 0);
    g_GameClock.units = 256 * 200;
    ASSERT_TRUE(FigureShown(unsure));
    ASSERT_TRUE(FigureShown(sure));
    ASSERT_TRUE(FigureShown(knowsNothing));
    ASSERT_TRUE(FigureShown(inAnotherLocation));
    const struct Case {
        const char* name;
        std::uint16_t sentenceClass;
        std::uint16_t verb;
        std::uint16_t place;
        std::uint8_t grade;
        std::int32_t unsure, sure;
    } cases[] = {
        {"a question", SentenceClass::kQuestion, 26, 0x8000 | 20, 5, kOldPlace, kOldPlace},
        {"where a kind lies", SentenceClass::kStatement, 25, 0x8000 | 20, 5, kOldPlace, kOldPlace},
        {"only a deck", SentenceClass::kStatement, 26, 0x8000, 5, kOldPlace, kOldPlace},
        {"as unsure as the listener", SentenceClass::kStatement, 26, 0x8000 | 20, 1, kOldPlace,
         kOldPlace},
        {"surer than one", SentenceClass::kStatement, 26, 0x8000 | 20, 2, kToldPlace, kOldPlace},
        {"as sure as the surer", SentenceClass::kStatement, 26, 0x8000 | 20, 7, kToldPlace,
         kOldPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sentence line;
        line.sentenceClass = c.sentenceClass;
        line.verb = c.verb;
        line.speaker = 9;
        line.listener = kPlayerCharacter;
        line.objects[0] = kPerson;
        line.objects[1] = c.place;
        line.grade = c.grade;
        AdoptToldWhereabouts(line);
        EXPECT_EQ(Believed(unsure), c.unsure);
        EXPECT_EQ(Believed(sure), c.sure);
        EXPECT_EQ(Believed(knowsNothing), -1) << "only a fact held is replaced";
        EXPECT_EQ(Believed(inAnotherLocation), kOldPlace) << "another Location is out of hearing";
        Learn(unsure, 0);
    }
}

} // namespace
} // namespace world_test
