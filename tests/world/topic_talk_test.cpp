// Topics passed on in talk: a crew member brings up a topic its partner lacks, its last one
// first, and the partner who hears it knows it from then on.
#include <set>

#include "crew/conversation.h"
#include "crew/understanding.h"
#include "talk_world.h"

namespace world_test {
namespace {

using TopicTalk = TalkWorld;

TEST_F(TopicTalk, ACrewMemberPassesOnTheTopicsItsPartnerLacks) {
    SetTopicBit(2, 0);
    SetTopicBit(2, 1); // the last topic it learned
    const struct Case {
        const char* name;
        std::int32_t partnerKnows; // -1 none
        std::int32_t told;         // -1: no topic is brought up
    } cases[] = {
        {"the last topic first", -1, 1},
        {"then the lowest the partner lacks", 1, 0},
        {"nothing when the partner knows them all", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.partnerKnows >= 0) SetTopicBit(3, c.partnerKnows);
        std::set<std::int32_t> told;
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            ConversationBlock& talk = Ch(2).conversation;
            StartConversation(talk, 3, 1, 2);
            SeedGameRand(seed);
            ASSERT_EQ(ChooseLine(talk, 0), 1);
            if (talk.sentence.verb == 36) told.insert(talk.sentence.objects[0]);
        }
        EXPECT_EQ(told, c.told < 0 ? std::set<std::int32_t>{}
                                   : std::set<std::int32_t>{0xC000 | c.told});
    }

    // The partner hears topic 4 told and knows it.
    Sentence heard;
    FillSentence(heard, SentenceClass::kStatement, 36, 2, 3, 0, 0);
    heard.objects[0] = 0xC000 | 4;
    EXPECT_EQ(TestTopicBit(3, 4), 0);
    UnderstandStatement(Ch(3), heard);
    EXPECT_EQ(TestTopicBit(3, 4), 1);
}

} // namespace
} // namespace world_test
