// Conversations: partings, the player's silence, the events of opening and saying a line, what
// a saved game brings back, and the lines a crew member chooses.
#include "crew/activities.h"
#include "crew/crew_records.h"
#include "crew/crew_step.h"
#include "crew/shift.h"
#include "talk_world.h"
#include "world/items.h"
#include "world/save_stream.h"

namespace world_test {
namespace {

using ConversationTest = TalkWorld;

// Follows the parting through three steps: the first says it and sets closing on both blocks, the
// second must wait, and the third ends the talk. partNext is what makes the choice of line certain
// here, as a parting comes before any random draw in ChooseLine.
TEST_F(ConversationTest, ACrewPartingEndsBothSidesOnceNoLineIsPending) {
    Open(2, 3);
    Ch(2).conversation.partNext = 1;
    ActivityStep(Ch(2));
    EXPECT_EQ(Ch(2).conversation.sentence.sentenceClass, SentenceClass::kParting);
    EXPECT_EQ(Ch(2).conversation.sentence.objects[0], 3) << "a parting names its listener";
    EXPECT_EQ(Ch(2).conversation.closing, 1);
    EXPECT_EQ(Ch(3).conversation.closing, 1);
    // Set by hand to stand for a partner still in the middle of a line. With both sides already
    // closing, this flag alone keeps the next step from ending the talk, and clearing it lets the
    // following step do so.
    Ch(3).conversation.linePending = 1;
    ActivityStep(Ch(2));
    EXPECT_EQ(Ch(2).conversation.inTalk, 1) << "waits for the partner's line";
    Ch(3).conversation.linePending = 0;
    ActivityStep(Ch(2));
    EXPECT_EQ(Ch(2).conversation.inTalk, 0);
    EXPECT_EQ(Ch(3).conversation.inTalk, 0);
    EXPECT_EQ(Ch(2).activityHead, kNoActivity) << "the talk Activity is done";
    EXPECT_EQ(Ch(3).activityHead, kNoActivity) << "and takes the partner's with it";
    EXPECT_TRUE(HasMet(Ch(2), 3));
}

// The grade of the partner's second remark on the player's silence, with the partner's pose.
std::int32_t SecondRemark(std::int32_t pose, bool speakInBetween) {
    ConversationBlock& mine = CrewMember(0).conversation;
    ConversationBlock& theirs = CrewMember(2).conversation;
    // The arguments after the block are the partner, whether this side speaks first, and the
    // side's own index. The player gets the first turn, so the silence measured below is the
    // player's.
    StartConversation(mine, 2, 1, 0);
    StartConversation(theirs, 0, 0, 2);
    CrewMember(2).figure.wantedAnimation = static_cast<std::uint8_t>(pose);
    // One unit past the 20 that the end of this function shows to be allowed.
    g_GameClock.units += 21;
    TakeTurn(mine);
    EXPECT_EQ(theirs.sentence.verb, TalkVerb::kSilenceRemark);
    EXPECT_EQ(theirs.sentence.grade, 7);
    EXPECT_EQ(g_WorldState, WS_BUSY);
    // The mark shares lastLineClock with the time, so it is tested with a mask and not by
    // comparing the whole value.
    EXPECT_TRUE(mine.lastLineClock & kSilenceRemarked);
    EXPECT_TRUE(theirs.lastLineClock & kSilenceRemarked);
    EXPECT_EQ(mine.closing, 0);
    TakeTurn(mine); // hears the remark
    if (speakInBetween) {
        // Speaking does not wipe the mark, so the next silence still draws the closing remark and
        // not another first one. SaySentence hands the turn to the partner, so the turn is put
        // back by hand to let the player fall silent again without a reply from the member.
        FillSentence(mine.sentence, SentenceClass::kStatement, 12, 0, 2, 0, 0);
        SaySentence(mine);
        EXPECT_TRUE(mine.lastLineClock & kSilenceRemarked) << "the mark stays";
        EXPECT_TRUE(theirs.lastLineClock & kSilenceRemarked);
        mine.turn = 1;
        theirs.turn = 0;
        mine.heard = 0;
    }
    // Checks both sides of the limit without restarting the count: at 20 units the talk goes on,
    // and one more, 21 in all, closes it.
    g_GameClock.units += 20;
    TakeTurn(mine);
    EXPECT_EQ(mine.closing, 0) << "20 units are allowed";
    g_GameClock.units += 1;
    TakeTurn(mine);
    EXPECT_EQ(mine.closing, 1) << "the second remark ends the talk";
    return theirs.sentence.grade;
}

TEST_F(ConversationTest, ThePlayersSilenceDrawsARemarkAndThenASecondThatEndsTheTalk) {
    // Poses 5 and 9 expect grade 1 and pose 2 expects grade 0. The pose 9 case also speaks between
    // the remarks, which must not change the outcome.
    struct Case {
        std::int32_t pose;
        bool speak;
        std::int32_t grade;
    };
    for (const Case& c : {Case{5, false, 1}, Case{9, true, 1}, Case{2, false, 0}}) {
        // The first remark leaves the state at WS_BUSY, so it is set back for each case; otherwise
        // the check in SecondRemark would pass on what the case before left behind.
        g_WorldState = WS_WALK;
        EXPECT_EQ(SecondRemark(c.pose, c.speak), c.grade) << "pose " << c.pose;
        EndConversation(Ch(0).conversation);
    }
    EXPECT_GT(crew_pending::g_StartPlayerTalkCalls, 0) << "the menus were asked to open";
}

TEST_F(ConversationTest, OpeningATalkTellsTheScriptsWhenThePlayerSpeaksFirst) {
    crew_pending::ClearEventTrace();
    // The event needs both conditions: neither a member who speaks first nor a player who speaks
    // second raises it. Only the third call, with the player speaking first, does.
    StartConversation(Ch(3).conversation, 0, 1, 3);
    StartConversation(Ch(0).conversation, 3, 0, 0);
    EXPECT_EQ(CountEvents(kEventTalkStart), 0);
    StartConversation(Ch(0).conversation, 3, 1, 0);
    const auto* start = LastEvent(kEventTalkStart);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->values[0].value, 0);
    EXPECT_EQ(start->values[1].kind, TaggedKind::kLocation);
    EXPECT_EQ(start->values[2].value, 3);
}

TEST_F(ConversationTest, SayingALineRaisesItsEventAndPassesTheTurnUnlessAScriptTakesIt) {
    // Gives item 40 a kind of its own, so the event can be seen to carry the kind, 150, and not
    // the item's index.
    g_ItemInstances[40].SetKind(150);
    Open(2, 3);
    Sentence& line = Ch(2).conversation.sentence;
    FillSentence(line, SentenceClass::kCommand, 60, 2, 3, 0, 5);
    line.objects[0] = 0x4000 | 40;
    line.objects[1] = 0xC000 | 0x123;
    Ch(2).position.x = 9000; // beyond 2048 of the player: heard, not shown
    SaySentence(Ch(2).conversation);
    const auto* say = LastEvent(kEventSay);
    ASSERT_NE(say, nullptr);
    ASSERT_EQ(say->count, 7);
    // Pairs of tag and value, in the event's order. The object 0x4000 | 40 arrives as kind 150,
    // and 0xC000 | 0x123 arrives as 0x123 with its top bits removed; both carry tag 14.
    const std::int32_t expected[7][2] = {{TaggedKind::kCharacter, 2},
                                         {TaggedKind::kLocation, 0},
                                         {TaggedKind::kCharacter, 3},
                                         {13, 2},
                                         {13, 60},
                                         {14, 150},
                                         {14, 0x123}};
    for (std::int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(say->values[i].kind, expected[i][0]) << i;
        EXPECT_EQ(say->values[i].value, expected[i][1]) << i;
    }
    EXPECT_EQ(Ch(2).conversation.turn, 0);
    EXPECT_EQ(Ch(3).conversation.turn, 1);
    EXPECT_EQ(Ch(3).conversation.heard, 1);
    EXPECT_EQ(Ch(2).conversation.linePending, 0);

    Load(R"(
script hush on global when EV_SAY runs 9 armed
  cond always
end
)");
    // The first line left this mark and gave Ch(3) the turn. Only the mark is cleared, so the turn
    // of 1 checked below is the one Ch(3) already held.
    Ch(3).conversation.heard = 0;
    FillSentence(Ch(3).conversation.sentence, SentenceClass::kStatement, 12, 3, 2, 0, 0);
    SaySentence(Ch(3).conversation);
    EXPECT_EQ(Ch(3).conversation.turn, 1) << "a line a script took changes no turn";
    EXPECT_EQ(Ch(2).conversation.heard, 0) << "and is not heard";
    // The item table is global, so the kind set above is taken out again for later tests.
    g_ItemInstances[40] = ItemInstance();
}

TEST_F(ConversationTest, ALoadedPendingLineIsSaidAgainOnceAndAScriptLineIsDropped) {
    Open(2, 3);
    FillSentence(Ch(2).conversation.sentence, SentenceClass::kStatement, 12, 2, 3, 0, 0);
    std::vector<std::uint8_t> buffer(4 * sizeof(ConversationBlock));
    struct Case {
        const char* name;
        std::uint8_t scriptLine;
        std::int16_t partner;
        std::uint8_t slot;
        std::int32_t says;
        std::int16_t loadedPartner;
    };
    for (const Case& c :
         {Case{"composed line", 0, 3, 255, 1, 3}, Case{"script line", 1, 3, 255, 0, 3},
          Case{"partner out of range", 0, 80, 9, 1, -1}}) {
        ConversationBlock saved = Ch(2).conversation;
        saved.linePending = 1;
        saved.scriptLine = c.scriptLine;
        saved.partner = c.partner;
        saved.speechSlot = c.slot;
        g_SaveStream.Open(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        g_SaveStream.WriteBytes(&saved, sizeof saved);
        crew_pending::ClearEventTrace();
        // Opening the same buffer again returns to its start, so the load reads the block just
        // written.
        g_SaveStream.Open(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        LoadConversation(Ch(2).conversation);
        EXPECT_EQ(CountEvents(kEventSay), c.says) << c.name;
        EXPECT_EQ(Ch(2).conversation.linePending, 0) << c.name;
        // Partner 80 loads as -1, yet its composed line is still said once. The saved slot 9 is
        // not kept either.
        EXPECT_EQ(Ch(2).conversation.partner, c.loadedPartner) << c.name;
        EXPECT_EQ(Ch(2).conversation.speechSlot, kNoSpeechSlot) << c.name;
        Ch(2).conversation.partner = 3;
    }
    EXPECT_NE(streams.error.Text().find("bad partner"), std::string::npos);
}

// What ChooseLine says, against the first draw r of the generator.
TEST_F(ConversationTest, ACrewMemberChoosesItsLineByTheDrawsAndItsRelation) {
    struct Case {
        const char* name;
        std::int32_t opening, doingKind, relation, partNext;
    };
    const Case cases[] = {{"part next", 0, 15, 0, 1},
                          {"opening, looking for a kind", 1, 0, 0, 0},
                          {"opening, looking for someone", 1, 1, 0, 0},
                          {"friendly small talk", 0, 15, 100, 0},
                          {"cool small talk", 0, 15, 0, 0},
                          {"hostile", 0, 15, -100, 0},
                          {"hostile opening", 1, 15, -100, 0}};
    for (const Case& c : cases) {
        // Sixty seeds spread the first draw over the ranges split at 25 and 50, so one case can
        // reach several branches.
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            ConversationBlock& talk = Ch(2).conversation;
            StartConversation(talk, 3, 1, 2);
            talk.partNext = static_cast<std::uint8_t>(c.partNext);
            talk.doingKind = static_cast<std::uint16_t>(c.doingKind);
            talk.doingTopic[0] = 0x4000 | 77;
            Ch(2).relations[3] = static_cast<std::int8_t>(c.relation);
            // Draws r, then seeds again, so ChooseLine starts from the same draw and the expected
            // branch can be worked out from r.
            SeedGameRand(seed);
            const std::int32_t r = RandomBelow(100);
            SeedGameRand(seed);
            ASSERT_EQ(ChooseLine(talk, c.opening), 1);
            const Sentence& n = talk.sentence;
            const std::string at = std::string(c.name) + ", r " + std::to_string(r);
            if (c.partNext) {
                EXPECT_EQ(n.sentenceClass, SentenceClass::kParting) << at;
                EXPECT_EQ(talk.closing, 1) << at;
            } else if (r >= 50 && c.opening) {
                EXPECT_EQ(n.sentenceClass, SentenceClass::kGreeting) << at;
            } else if (r >= 50 && c.relation > 50) {
                EXPECT_EQ(n.sentenceClass, SentenceClass::kParting) << at;
            } else if (r >= 50) {
                // At r of 50 or more, a talk under way with a relation of 50 or less may give an
                // insult or a parting. Either is accepted, as a later draw isn't predicted here.
                const bool insult = n.sentenceClass == SentenceClass::kStatement;
                EXPECT_TRUE(insult || n.sentenceClass == SentenceClass::kParting) << at;
                if (insult) {
                    EXPECT_EQ(n.verb, TalkVerb::kInsult) << at;
                    EXPECT_EQ(n.grade, 0xFE) << at;
                }
            } else if (c.opening && r < 25 && c.doingKind == 0) {
                EXPECT_EQ(n.verb, 25) << at;
                EXPECT_EQ(n.objects[0], 0x4000 | 77) << at;
            } else if (c.opening && r < 25 && c.doingKind == 1) {
                EXPECT_EQ(n.verb, 26) << at << ": no fact of where someone is";
            } else if (n.sentenceClass == SentenceClass::kQuestion) {
                EXPECT_EQ(n.verb, 20) << at << ": what are you doing";
                // Kinds 0 and 1 are handled above for these draws, so in this table only the
                // hostile opening, with kind 15, can ask this.
                EXPECT_TRUE(c.opening && r < 25) << at;
            } else {
                EXPECT_EQ(n.sentenceClass, SentenceClass::kStatement) << at;
                // Verbs 18 and 12 may come at any time, 5 only once the talk is under way, and 8
                // only then and with a relation above 5, which here means the friendly case at
                // 100.
                const bool chat = n.verb == 18 || n.verb == 12;
                EXPECT_TRUE(chat || (!c.opening && n.verb == 5) ||
                            (!c.opening && c.relation > 5 && n.verb == 8))
                    << at;
            }
        }
    }
}

} // namespace
} // namespace world_test
