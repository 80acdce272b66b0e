// A script's wait for the end of its group talk when a new talk starts with the talk's first
// speaker in the frame between the group talk's end and the script's next step: the wait ends,
// and the new talk goes on with lines from both sides until it ends.
#include <ostream>
#include <string>

#include "crew/crew_step.h"
#include "crew/talk_menu.h"
#include "talk_world.h"

namespace world_test {
namespace {

// Character 2 says a script line to 3 in a group talk; the script then waits for the talk's end.
constexpr char kWaitStory[] = R"(
script pair on global when EV_SECOND runs 1 armed
  cond always
  grouptalk done, char 2, char 3
  sayline char 2, int 0
  waittalk
  done:
  setglobal 0, int 1
end
)";

struct NewTalk {
    const char* name;
    bool (*open)();
    std::int32_t a, b; // the new talk's opener and the other
};

class WaitTalk : public TalkWorld, public ::testing::WithParamInterface<NewTalk> {
protected:
    void SetUp() override {
        TalkWorld::SetUp();
        ClearDeckLists();
        for (std::int32_t c : kCast)
            AddToDeckList(Ch(c), 2);
        Ch(4).relations[2] = -100; // always inclined to talk
    }
    // One frame of the crew step for the cast: the scripts, the reads of the lines' text and the
    // Activities, with a clock unit every 75 frames. Counts the lines each says.
    void Frame() {
        StepScripts();
        StepTextReads();
        for (std::int32_t c : kCast)
            ActivityStep(Ch(c));
        if (++frames % 75 == 0) ++g_GameClock.units;
        for (std::int32_t i = 0; i < crew_pending::g_EventTraceCount; ++i) {
            const crew_pending::FiredEvent& e = crew_pending::g_EventTrace[i];
            if (e.event == kEventSay) ++said[e.values[0].value];
        }
        crew_pending::ClearEventTrace();
    }
    // Runs the story until the group talk has ended on the speaker's side, stopping in that frame
    // right after the step that ended it.
    void RunToTheTalksEnd() {
        ASSERT_NO_FATAL_FAILURE(Load(kWaitStory));
        FireScriptEvent(g_CrewState, kEventSecond, nullptr, 0);
        bool talked = false;
        for (std::int32_t n = 0; n < 200; ++n) {
            StepScripts();
            StepTextReads();
            for (std::int32_t c : kCast) {
                ActivityStep(Ch(c));
                talked = talked || Ch(2).conversation.inTalk;
                if (talked && !Ch(2).conversation.inTalk) return;
            }
        }
        FAIL() << "the group talk never ended";
    }

    static constexpr std::int32_t kCast[] = {0, 2, 3, 4};
    std::int32_t frames = 0;
    std::int32_t said[kCharacterCount] = {};
};

void PrintTo(const NewTalk& talk, std::ostream* os) {
    *os << talk.name;
}

Character& C(std::int32_t i) {
    return g_CrewState.characters[i];
}

// Who opens the new talk, in the frame the group talk ended.
const NewTalk kNewTalks[] = {
    {"SpeakerOpensAtOnce", [] { return StartTalk(C(2), C(4), 1, 0) != 0; }, 2, 4},
    {"SpeakerOpensWithTheSamePartner", [] { return StartTalk(C(2), C(3), 1, 0) != 0; }, 2, 3},
    {"PartnerOpensWithTheSpeaker", [] { return StartTalk(C(3), C(2), 1, 0) != 0; }, 3, 2},
    {"CrewMemberMeetsTheSpeaker", [] { return TryConversation(C(4), C(2)) != 0; }, 4, 2},
};

TEST_P(WaitTalk, TheWaitEndsAndTheNewTalkGoesOn) {
    const NewTalk& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(RunToTheTalksEnd());
    ASSERT_TRUE(c.open());
    ASSERT_EQ(Ch(c.a).conversation.inTalk, 1);
    crew_pending::ClearEventTrace();
    Frame();
    Frame();
    EXPECT_EQ(TagInt(g_ScriptGlobals[0]), 1) << "the script's own talk has ended";
    for (std::int32_t n = 0; n < 3000 && (Ch(c.a).conversation.inTalk || said[c.b] == 0); ++n)
        Frame();
    EXPECT_EQ(Ch(c.a).conversation.inTalk, 0) << "the new talk ended";
    EXPECT_GT(said[c.a], 0) << "its opener spoke";
    EXPECT_GT(said[c.b], 0) << "the other answered";
    for (std::int32_t ch : {2, 3})
        EXPECT_EQ(Ch(ch).conversation.scriptLine, 0) << ch;
}

INSTANTIATE_TEST_SUITE_P(NewTalks, WaitTalk, ::testing::ValuesIn(kNewTalks),
                         [](const ::testing::TestParamInfo<NewTalk>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace world_test
