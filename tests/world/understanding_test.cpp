// What a character makes of what it hears: answers to questions, statements that move its
// relation, commands turned into Activities, and the player's sentences prepared for saying.
#include "crew/understanding.h"
#include "shell/game_config.h"
#include "talk_world.h"
#include "world/items.h"

namespace world_test {
namespace {

// Feeds hand-built sentences straight into the understanding functions and checks what they leave
// behind. Character 3 speaks and character 2 hears, so the reply is read from character 2's own
// conversation, and the effects from its relations, Activities and items. UnderstandCommand() also
// writes into the order it is given: objects[0] goes in as a target and comes out as the number of
// the Activity made, or kNoActivity. The tests change global tables, which TearDown() puts back.
// The last test instead grades the player's own sentence in place.
class UnderstandingTest : public TalkWorld {
protected:
    void SetUp() override {
        TalkWorld::SetUp();
        g_PlayerRespect = 0;
        Open(3, 2); // 2 hears 3
    }
    void TearDown() override {
        g_ItemInstances[40] = ItemInstance();
        g_Locations[5] = Location{.name = g_Locations[5].name};
        g_ItemKinds[30] = savedKinds[0];
        g_ItemKinds[150] = savedKinds[1];
        BuildItemChains();
    }
    // Copied when the fixture is constructed, before a test body can change the kinds; index 0 is
    // kind 30 and index 1 is kind 150.
    ItemKind savedKinds[2] = {g_ItemKinds[30], g_ItemKinds[150]};
    // The top bits of an object tell its sort: 0x8000 | 5 is Location 5, 0x4000 | 150 is kind 150,
    // 0xC000 | 3 is topic 3, and a bare 4 is person 4. Some orders take a bare number because the
    // verb settles the sort, as verb 19 does with Location 5. The fourth object is not set here.
    static Sentence Heard(std::int32_t cls, std::int32_t verb, std::uint16_t o1 = 0,
                          std::uint16_t o2 = 0, std::uint16_t o3 = 0, std::int32_t grade = 0) {
        Sentence s;
        FillSentence(s, cls, verb, 3, 2, 0, grade);
        s.objects[0] = o1;
        s.objects[1] = o2;
        s.objects[2] = o3;
        return s;
    }
    static const Sentence& Answer() { return Ch(2).conversation.sentence; }
};

// The grade of an answer carries its content or its certainty: relation 100 answers verb 32 with
// 7, relation -100 with 8, and person 70, who does not exist, gets 0. The verb of the reply can
// differ from that of the question: topic 3, which the hearer lacks, turns 36 into 64.
TEST_F(UnderstandingTest, QuestionsAreAnsweredFromWhatTheHearerKnows) {
    g_ItemInstances[40].SetQuantity(50);
    g_Locations[5].deck = 2;
    Ch(2).relations[4] = 100;
    Ch(2).relations[5] = -100;
    Ch(4).vitality = 255;
    struct Case {
        const char* name;
        std::int32_t verb;
        std::uint16_t o1, o3;
        std::int32_t answered, verbOut, grade, o2Out;
    };
    for (const Case& c :
         {Case{"access", 1, 0, 0, 1, 1, 7, 0},
          Case{"where are you going, standing", 11, 0, 0, 1, 11, 0, 0},
          Case{"where is a person in the cell", 26, 4, 0, 1, 26, 7, 0x8000},
          Case{"where is no such person", 26, 70, 0, 1, 26, 0, 0},
          Case{"room resources, none listed", 27, 0x8005, 0, 1, 27, 1, 0},
          Case{"what am I", 30, 0xFFFF, 0, 1, 30, 7, 0}, Case{"a friend", 32, 4, 0, 1, 32, 7, 0},
          Case{"a foe", 32, 5, 0, 1, 32, 8, 0}, Case{"no such person", 32, 70, 0, 1, 32, 0, 0},
          Case{"a topic it lacks", 36, 0xC000 | 3, 0, 1, 64, 7, 0},
          Case{"an item's status", 37, 0x4000 | 150, 40, 1, 37, 0, 1},
          Case{"no such item", 37, 900, 0, 1, 37, 0, 0},
          Case{"how is someone in the cell", 38, 4, 0, 1, 38, 7, 7},
          Case{"a room's status", 39, 0x8005, 0, 1, 39, 0, -1},
          Case{"no such room", 39, 0x8000 | 300, 0, 1, 39, 0, 0},
          Case{"can someone use it", 43, 4, 0, 1, 43, 0, 0},
          Case{"does someone have it", 80, 4, 0, 1, 80, 0, 0},
          Case{"unknown verb", 99, 0, 0, 0, -1, -1, -1}}) {
        // Without this, a question that wrote no answer could pass on the one left by the previous
        // case.
        Ch(2).conversation.sentence = Sentence();
        const Sentence s = Heard(SentenceClass::kQuestion, c.verb, c.o1, 0, c.o3);
        EXPECT_EQ(AnswerQuestion(Ch(2), s), c.answered) << c.name;
        if (!c.answered) continue;
        EXPECT_EQ(Answer().sentenceClass, SentenceClass::kStatement) << c.name;
        EXPECT_EQ(Answer().verb, c.verbOut) << c.name;
        EXPECT_EQ(Answer().grade, c.grade) << c.name;
        if (c.o2Out >= 0) {
            EXPECT_EQ(Answer().objects[1], c.o2Out) << c.name;
        }
    }
    // The loop ended on verb 99, so this reads the sentence which that unanswered question left
    // behind: it is addressed to the asker all the same.
    EXPECT_EQ(Answer().listener, 3);
    AnswerQuestion(Ch(2), Heard(SentenceClass::kQuestion, 30, 0xFFFF));
    EXPECT_EQ(Answer().objects[0], 0x8000);
    EXPECT_EQ(Answer().objects[2], 2) << "the player's deck";
    AnswerQuestion(Ch(2), Heard(SentenceClass::kQuestion, 18));
    EXPECT_LT(Answer().grade, 7);
}

// The limit is tested before the change and the result is not cut to it: charm adds 5 while the
// relation is under 70, so 69 becomes 74 but 70 stays. The grade matters too: verb 14 adds 2 with
// grade 1 and nothing with grade 0, while verb 21 with grade 1 moves 49 up and 50 down by one.
TEST_F(UnderstandingTest, StatementsMoveTheRelationOnlyWithinTheirLimits) {
    struct Case {
        const char* name;
        std::int32_t verb, grade, before, after;
    };
    for (const Case& c :
         {Case{"charm below 70", 8, 0, 69, 74}, Case{"charm at 70", 8, 0, 70, 70},
          Case{"insult at -69", 54, 0, -69, -74}, Case{"insult below -69", 54, 0, -70, -70},
          Case{"7 above -127", 7, 0, -126, -127}, Case{"7 at -127", 7, 0, -127, -127},
          Case{"13 from -99", 13, 64, -99, -101}, Case{"13 below -99", 13, 64, -100, -100},
          Case{"14 below 100", 14, 1, 99, 101}, Case{"14 at 100", 14, 1, 100, 100},
          Case{"14 without grade", 14, 0, 50, 50}, Case{"21 below 50", 21, 1, 49, 50},
          Case{"21 at 50", 21, 1, 50, 49}, Case{"21 without grade from -49", 21, 0, -49, -50},
          Case{"21 without grade below -49", 21, 0, -50, -50}}) {
        Ch(2).relations[3] = static_cast<std::int8_t>(c.before);
        Ch(2).conversation.closing = 0;
        UnderstandStatement(Ch(2), Heard(SentenceClass::kStatement, c.verb, 0, 0, 0, c.grade));
        EXPECT_EQ(Ch(2).relations[3], c.after) << c.name;
    }
    EXPECT_EQ(Ch(2).conversation.closing, 0);
    Ch(2).relations[3] = 0;
    EXPECT_EQ(UnderstandStatement(Ch(2), Heard(SentenceClass::kStatement, 54)), 1);
    EXPECT_EQ(Answer().verb, TalkVerb::kInsult);
    EXPECT_EQ(Answer().grade, 3);
    EXPECT_EQ(Ch(2).conversation.closing, 1) << "an insult ends the talk";
}

// The flags outweigh rank and liking: 0x20 refuses even rank 9 at relation 100, and 0x10 lets verb
// 61 through but not 19. With no flags, rank 9 over the hearer's 3 is enough even at -100; from
// rank 1 the relation has to be above 10.
TEST_F(UnderstandingTest, ObedienceFollowsFlagsRankAndRelation) {
    struct Case {
        const char* name;
        std::uint8_t flags;
        std::int32_t verb, rank, relation, obeys;
    };
    for (const Case& c :
         {Case{"only give me: give me", 0x10, 61, 1, 0, 1},
          Case{"only give me: go", 0x10, 19, 9, 100, 0}, Case{"never", 0x20, 19, 9, 100, 0},
          Case{"higher rank", 0, 19, 9, -100, 1}, Case{"liked enough", 0, 19, 1, 11, 1},
          Case{"not liked enough", 0, 19, 1, 10, 0}}) {
        Ch(2).flags = c.flags;
        Ch(2).rank = 3;
        Ch(3).rank = static_cast<std::uint8_t>(c.rank);
        Ch(2).relations[3] = static_cast<std::int8_t>(c.relation);
        EXPECT_EQ(WillObey(Ch(2), Ch(3), Heard(SentenceClass::kCommand, c.verb)), c.obeys)
            << c.name;
    }
    // A refusal is answered with grade 0 and creates nothing; a script's self-order obeys.
    Ch(2).flags = CharacterFlag::kObeysNothing;
    Sentence order = Heard(SentenceClass::kCommand, 50, 4);
    // The call returns 1 for a refusal as well, so the grade and objects[0] are what tell a
    // refused order from an accepted one.
    EXPECT_EQ(UnderstandCommand(Ch(2), order, 0), 1);
    EXPECT_EQ(Answer().verb, AnswerVerb::kAcknowledge);
    EXPECT_EQ(Answer().grade, 0);
    EXPECT_EQ(order.objects[0], kNoActivity);
    Sentence self = Heard(SentenceClass::kCommand, 50, 4);
    // The hearer still has kObeysNothing set; being its own speaker is what gets the order
    // through.
    self.speaker = 2;
    UnderstandCommand(Ch(2), self, 0);
    EXPECT_EQ(ActivityType(self.objects[0]), ActivityKind::kSeek);
    // Character 1 acknowledges and does nothing.
    Ch(1).active = 1;
    // The fixture opened a talk between 3 and 2 only, so this partner is set by hand. The sentence
    // names 2 as its listener, yet the reply lands with 1: the character passed in is the one that
    // hears.
    Ch(1).conversation.partner = 3;
    Sentence toOne = Heard(SentenceClass::kCommand, 50, 4);
    UnderstandCommand(Ch(1), toOne, 0);
    EXPECT_EQ(Ch(1).conversation.sentence.grade, 3);
    EXPECT_EQ(Ch(1).activityHead, kNoActivity);
}

// With rank 5 over 1 the orders are obeyed, so a refusal here comes from the order itself, such as
// an unknown place, person or verb. Places are packed as deck << 8 | cell: Location 5 on deck 3,
// cell 12 gives 0x30C, and deck 7, cell 9 gives 0x709. Verb 62 works from the Location's place
// instead: 4 + 2 = 6, hence 0x306.
TEST_F(UnderstandingTest, CommandsBecomeActivitiesWithTheirTargets) {
    g_Locations[5].deck = 3;
    g_Locations[5].cell = 12;
    g_Locations[5].place = 4;
    g_ItemKinds[30].weight = kCannotCarry;
    Ch(2).rank = 1;
    Ch(3).rank = 5;
    struct Case {
        const char* name;
        std::int32_t verb;
        std::uint16_t o1, o2, o3;
        std::int32_t type; // -1 refused
        std::int32_t a, b, c, d;
    };
    for (const Case& c :
         {Case{"ask", 4, 4, 26, 7, ActivityKind::kAsk, 4, 26, 7, 0},
          Case{"collect, place unknown", 9, 150, 0, 0, -1, 0, 0, 0, 0},
          Case{"go to", 19, 5, 0, 0, ActivityKind::kGoTo, 5, 0x30C, 0, 0},
          Case{"no such room", 19, 300, 0, 0, -1, 0, 0, 0, 0},
          Case{"lead to a kind, place unknown", 22, 150, 0, 0, -1, 0, 0, 0, 0},
          Case{"lead to a room", 24, 5, 0, 0, ActivityKind::kLeadToLocation, 5, 0x30C, 0, 0},
          Case{"pose", 31, 6, 40, 0, ActivityKind::kPose, 6, 40, 0, 0},
          Case{"take to, place unknown", 40, 150, 4, 0, -1, 0, 0, 0, 0},
          Case{"find and tell", 41, 4, 12, 9, ActivityKind::kFindAndTell, 4, 12, 9, 0},
          Case{"use a machine", 43, 30, 0, 0, ActivityKind::kWorkMachine, 30, 0, 0, 0},
          Case{"seek", 50, 4, 0, 0, ActivityKind::kSeek, 4, 0, 0, 0},
          Case{"no such person", 50, 70, 0, 0, -1, 0, 0, 0, 0},
          Case{"fetch a kind", 51, 0x4000 | 150, 0, 0, ActivityKind::kFetch, 150, 0, 0, 0},
          Case{"fetch a person", 51, 4, 0, 0, ActivityKind::kSeek, 4, 0, 0, 0},
          Case{"stay at a place", 62, 5, 2, 8, ActivityKind::kGoToPlace, 5, 0x306, 30, 0},
          Case{"play a sequence", 63, 35, 0, 0, ActivityKind::kPlaySequence, 35, 0, 0, 0},
          Case{"go to a deck's cell", 68, 7, 9, 0, ActivityKind::kGoTo, 7, 0x709, 0, 0},
          Case{"work a while", 69, 30, 5, 2, ActivityKind::kWorkMachine, 30, 5, 60, 5},
          Case{"put down what it lacks", 71, 150, 0, 0, -1, 0, 0, 0, 0},
          Case{"send, place unknown", 73, 70, 0, 0, -1, 0, 0, 0, 0},
          Case{"no such order", 99, 0, 0, 0, -1, 0, 0, 0, 0}}) {
        // This drops the talk's Activity too, so the new one has no talk ahead of it and is
        // answered with grade 4, not the 7 given right behind a talk.
        RemoveAllActivities(Ch(2));
        Ch(2).conversation.closing = 0;
        Sentence order = Heard(SentenceClass::kCommand, c.verb, c.o1, c.o2, c.o3);
        order.objects[3] = c.verb == 4 ? 0 : order.objects[3];
        EXPECT_EQ(UnderstandCommand(Ch(2), order, 0), 1) << c.name;
        const Activity* made = ActivityAt(order.objects[0]);
        if (c.type < 0) {
            EXPECT_EQ(made, nullptr) << c.name;
            EXPECT_EQ(Answer().grade, 0) << c.name;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->Type(), static_cast<std::uint32_t>(c.type)) << c.name;
        EXPECT_EQ(made->Other(), 3u) << c.name;
        EXPECT_EQ(made->TargetA(), static_cast<std::uint32_t>(c.a)) << c.name;
        EXPECT_EQ(made->TargetB(), static_cast<std::uint32_t>(c.b)) << c.name;
        if (c.type != ActivityKind::kPose) {
            EXPECT_EQ(made->TargetC(), static_cast<std::uint32_t>(c.c)) << c.name;
            EXPECT_EQ(made->TargetD(), static_cast<std::uint32_t>(c.d)) << c.name;
        }
        EXPECT_EQ(Answer().verb, AnswerVerb::kAcknowledge) << c.name;
        EXPECT_EQ(Answer().grade, 4) << c.name << ": not right after a first Activity";
        EXPECT_EQ(Ch(2).conversation.closing, 1) << c.name;
    }
}

// A routine's order to go to a deck's cell (verb 68) that names one of the deck's lift stations
// goes to the cell numbered one lower; other orders, other cells and cell 0 stay as given.
TEST_F(UnderstandingTest, ARoutineSentToALiftStationGoesToTheCellNumberedOneLower) {
    struct Case {
        const char* name;
        std::int32_t routine;
        std::uint16_t deck, cell, place;
    };
    // 102 is 0x66, so on deck 4 a routine's order ends at 0x465 and another order at 0x466. Deck
    // and cell have to match together: 102 on deck 5 stays 0x566. Cell 0 must not be lowered,
    // since 0x300 less one is 0x2FF, which reads as cell 255 of deck 2.
    for (const Case& c :
         {Case{"a station of shaft 0", 1, 4, 102, 0x465},
          Case{"a station of shaft 3", 1, 4, 112, 0x46F},
          Case{"the Dock's station", 1, 3, 10, 0x309}, Case{"not by a routine", 0, 4, 102, 0x466},
          Case{"no station", 1, 4, 100, 0x464}, Case{"a station at cell 0", 1, 3, 0, 0x300},
          Case{"another deck's station", 1, 5, 102, 0x566},
          Case{"a deck without stations", 1, 13, 10, 0xD0A}}) {
        RemoveAllActivities(Ch(2));
        Sentence self = Heard(SentenceClass::kCommand, 68, c.deck, c.cell);
        self.speaker = 2;
        UnderstandCommand(Ch(2), self, c.routine);
        const Activity* made = ActivityAt(self.objects[0]);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->Type(), static_cast<std::uint32_t>(ActivityKind::kGoTo)) << c.name;
        EXPECT_EQ(made->TargetB(), c.place) << c.name;
    }
}

TEST_F(UnderstandingTest, TheAnswerTellsWhereTheNewActivityWentAndResumingClearsTheQueue) {
    Ch(2).rank = 1;
    Ch(3).rank = 5;
    ActivitySpec work;
    work.type = ActivityKind::kGoTo;
    work.actor = 2;
    work.targetA = 1;
    CreateActivity(work, 2, 0);
    Sentence seek = Heard(SentenceClass::kCommand, 50, 4);
    UnderstandCommand(Ch(2), seek, 0);
    EXPECT_EQ(Answer().grade, 4) << "behind the talk and an earlier errand";
    RemoveAllActivities(Ch(2));
    RemoveAllActivities(Ch(3));
    Open(3, 2);
    Sentence again = Heard(SentenceClass::kCommand, 50, 4);
    UnderstandCommand(Ch(2), again, 0);
    EXPECT_EQ(Answer().grade, 7) << "right after the talk";

    // Resuming duties keeps the first Activity and the persistent ones.
    work.targetA = 2;
    ActivityAt(CreateActivity(work, 4, 0))->SetPersistent(true);
    work.targetA = 3;
    CreateActivity(work, 4, 0);
    // The four are the talk, the seek, the persistent errand and the plain one. Verb 35 keeps the
    // first and the third, hence the 2 below.
    EXPECT_EQ(CountActivities(Ch(2)), 4);
    Sentence resume = Heard(SentenceClass::kCommand, 35);
    UnderstandCommand(Ch(2), resume, 0);
    EXPECT_EQ(Answer().grade, 7);
    EXPECT_EQ(CountActivities(Ch(2)), 2);
    EXPECT_EQ(resume.objects[0], kNoActivity);
}

TEST_F(UnderstandingTest, GivingHandsTheItemOverAtOnce) {
    g_ItemKinds[150].weight = 1;
    g_ItemKinds[150].itemClass = 1;
    ItemInstance& item = g_ItemInstances[40];
    item.SetKind(150);
    item.SetHolder(kUnusedFloor);
    BuildItemChains();
    ASSERT_EQ(MoveItemInstance(40, 3, 0, 0, 0, 0), 1);
    // The object here is the instance, 0x4000 | 40, not its kind 150. The item changes hands
    // inside the call, so no Activity is left to carry out.
    Sentence give = Heard(SentenceClass::kCommand, 60, 0x4000 | 40);
    UnderstandCommand(Ch(2), give, 0);
    EXPECT_EQ(Answer().verb, 60);
    EXPECT_EQ(Answer().grade, 7);
    EXPECT_EQ(item.Holder(), 2);
    EXPECT_EQ(give.objects[0], kNoActivity);
    // Kind 151 is one more than the kind just handed over, so nothing that the hearer got above
    // can satisfy the order.
    Sentence giveMe = Heard(SentenceClass::kCommand, 61, 151);
    UnderstandCommand(Ch(2), giveMe, 0);
    EXPECT_EQ(Answer().grade, 0) << "it holds no such kind";
}

// PreparePlayerSentence() rewrites the sentence it is given. Each case starts with grade 3, so a 7
// or 0 afterwards was put there by the call. Verb 25 depends on its second object: person 4 turns
// it into verb 80 with the person as first object, while Location 5 leaves the verb and the first
// object as they were.
TEST_F(UnderstandingTest, ThePlayersStatementsGetTheirTruthGrades) {
    struct Case {
        const char* name;
        std::int32_t verb;
        std::uint16_t o1, o2;
        std::int32_t verbOut, grade;
        std::uint16_t o1Out;
    };
    for (const Case& c :
         {Case{"my name, mine", 29, 0, 0, 29, 7, 0}, Case{"my name, another's", 29, 4, 0, 29, 0, 4},
          Case{"going somewhere else", 11, 0x8000 | 17, 0, 11, 7, 0x8000 | 17},
          Case{"where a person is", 25, 0x4000 | 150, 4, 80, 7, 4},
          Case{"where a kind is", 25, 0x4000 | 150, 0x8005, 25, 7, 0x4000 | 150}}) {
        Sentence s;
        FillSentence(s, SentenceClass::kStatement, c.verb, 0, 2, 0, 3);
        s.objects[0] = c.o1;
        s.objects[1] = c.o2;
        PreparePlayerSentence(0, s, 0);
        EXPECT_EQ(s.verb, c.verbOut) << c.name;
        EXPECT_EQ(s.grade, c.grade) << c.name;
        EXPECT_EQ(s.objects[0], c.o1Out) << c.name;
    }
}

} // namespace
} // namespace world_test
