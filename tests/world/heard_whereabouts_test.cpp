// A statement telling the hearer where a person or an item kind is: the hearer answers it and,
// when less sure than the line, learns the deck and cell of the Location the line names.
#include "crew/knowledge.h"
#include "crew/understanding.h"
#include "shell/game_config.h"
#include "talk_world.h"
#include "world/game_clock.h"
#include "world/locations.h"

namespace world_test {
namespace {

constexpr std::int32_t kPerson = 7;
constexpr std::int32_t kKind = 30;
constexpr std::int32_t kOldPlace = 2 << 8 | 5;
constexpr std::int32_t kToldLocation = 20;
constexpr std::int32_t kToldPlace = 3 << 8 | 7; // Location 20
// Clock units at which a fact learned at 100 answers with confidence 55 (grade 1).
constexpr std::uint32_t kLater = 256 * 200 + 100;

class HeardWhereabouts : public TalkWorld {
protected:
    void SetUp() override {
        TalkWorld::SetUp();
        g_PlayerRespect = 0;
        Open(3, 2); // 2 hears 3
        // The person is far off on another deck, so the hearer answers from its fact.
        Ch(kPerson).position.Set(0, 0, 1, 5);
        g_Locations[kToldLocation].deck = 3;
        g_Locations[kToldLocation].cell = 7;
    }
    void TearDown() override { g_Locations[kToldLocation] = saved; }

    static std::int32_t Believed(std::int32_t type, std::int32_t subject) {
        const std::uint16_t fact = FindFact(Ch(2).factHead, type, subject, 0);
        return fact == kNoFact ? -1 : g_Knowledge.facts[fact].Value();
    }

    Location saved = g_Locations[kToldLocation];
};

TEST_F(HeardWhereabouts, TheHearerLessSureThanTheLineLearnsTheLocationsDeckAndCell) {
    const struct Case {
        const char* name;
        std::uint16_t verb;
        std::uint16_t subject;
        std::uint16_t place;
        std::uint8_t grade;
        std::int32_t knownPlace;  // the hearer's fact, learned at 100
        std::uint16_t lookingFor; // what the hearer is about
        std::uint16_t answerVerb;
        std::int32_t believed;
    } cases[] = {
        {"a person, surer than the hearer", 26, kPerson, 0x8000 | kToldLocation, 7, kOldPlace, 0,
         AnswerVerb::kNoted, kToldPlace},
        {"a person, just surer", 26, kPerson, 0x8000 | kToldLocation, 2, kOldPlace, 0,
         AnswerVerb::kNoted, kToldPlace},
        {"a person, as sure as the hearer", 26, kPerson, 0x8000 | kToldLocation, 1, kOldPlace, 0,
         AnswerVerb::kNoted, kOldPlace},
        {"a person the hearer looks for", 26, kPerson, 0x8000 | kToldLocation, 7, kOldPlace,
         kPerson, AnswerVerb::kLookingForPerson, kToldPlace},
        {"a person where the hearer knew", 26, kPerson, 0x8000 | kToldLocation, 7, kToldPlace, 0,
         26 + 33, kToldPlace},
        {"a person on a deck only", 26, kPerson, 0x8000, 7, kOldPlace, 0, AnswerVerb::kNoted,
         kOldPlace},
        {"an item kind, surer", 25, kKind, 0x8000 | kToldLocation, 7, kOldPlace, 0,
         AnswerVerb::kNoted, kToldPlace},
        {"an item kind, as sure", 25, kKind, 0x8000 | kToldLocation, 1, kOldPlace, 0,
         AnswerVerb::kNoted, kOldPlace},
        {"an item kind the hearer looks for", 25, kKind, 0x8000 | kToldLocation, 7, kOldPlace,
         kKind, AnswerVerb::kLookingForKind, kToldPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitFacts();
        g_GameClock.units = 100;
        ASSERT_NE(AddFact(Ch(2), c.verb, c.subject, 0, c.knownPlace, 0), kNoFact);
        g_GameClock.units = kLater;
        Ch(2).conversation.doingTopic[0] = c.lookingFor;
        Sentence line;
        FillSentence(line, SentenceClass::kStatement, c.verb, 3, 2, 0, c.grade);
        line.objects[0] = c.subject;
        line.objects[1] = c.place;
        EXPECT_EQ(HearSentence(Ch(2), line), 1);
        EXPECT_EQ(Ch(2).conversation.sentence.verb, c.answerVerb);
        EXPECT_EQ(Believed(c.verb, c.subject), c.believed);
    }
}

} // namespace
} // namespace world_test
