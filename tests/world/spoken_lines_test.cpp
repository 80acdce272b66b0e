// Lines said in a talk reach the screen: a script's line is read from the script text file,
// expanded, shown in its speaker's balloon, typed out and closed once it has lingered.
#include "crew/crew_step.h"
#include "crew/reply_text.h"
#include "crew/script_events.h"
#include "crew/script_machine.h"
#include "crew/script_values.h"
#include "crew/speech_display.h"
#include "talk_world.h"

namespace world_test {
namespace {

class SpokenLines : public TalkWorld {
protected:
    ~SpokenLines() override { ReleaseSpeech(); }

    // The story, with its lines as SCRIPT.DAT (not read before).
    void Tell(const std::string& source) {
        Load(source);
        files.Child(1, {story.scriptDat});
        // The sprite sheets' child file, without the balloons' sheets.
        files.Child(0x30, {});
        InitSpeech();
    }
    // One frame of the crew as the world tick runs it: scripts, reads, the talkers' steps, and
    // the speech display.
    static void Frame() {
        StepScripts();
        StepTextReads();
        for (std::int32_t c : {2, 3})
            ActivityStep(Ch(c));
        UpdateSpeech(nullptr);
    }
    static std::int32_t OpenSlot() {
        for (std::int32_t c : {2, 3})
            if (Ch(c).conversation.speechSlot != kNoSpeechSlot)
                return Ch(c).conversation.speechSlot;
        return -1;
    }
};

TEST_F(SpokenLines, AScriptLineShowsInItsSpeakersBalloonAndCloses) {
    Tell(R"(
script pair on global when EV_SECOND runs 1 armed
  cond always
  grouptalk away, char 2, char 3
  sayline char 2, text "the pumps{pause 1} are running hot again."
  waittalk
  setglobal 0, int 1
  finish
  away:
  setglobal 1, int 1
end
)");
    FireScriptEvent(g_CrewState, kEventSecond, nullptr, 0);
    std::int32_t frames = 0;
    while (OpenSlot() < 0 && frames < 20) {
        Frame();
        ++frames;
    }
    const std::int32_t slot = OpenSlot();
    ASSERT_GE(slot, 0) << "no balloon after " << frames << " frames";
    SpeechView v;
    ASSERT_TRUE(ViewSpeech(slot, v));
    EXPECT_EQ(v.speaker, 2);
    EXPECT_STREQ(v.whole, "The pumps are running hot again.");
    EXPECT_STREQ(v.typed, "T") << "one character in the frame it opens";
    while (OpenSlot() >= 0 && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_LT(OpenSlot(), 0) << "the balloon closes once it has lingered";
    for (std::int32_t f = 0; f < 20 && g_ScriptGlobals[0] == 0; ++f)
        Frame();
    EXPECT_EQ(TagInt(g_ScriptGlobals[0]), 1) << "the talk ends after its line";
}

} // namespace
} // namespace world_test
