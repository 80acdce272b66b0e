// A crew for the conversation tests: characters 0 and 2..7 active on deck 2, stories assembled
// from text and attached as the loaded script file, and helpers that step a talk.
#pragma once

#include <string>
#include <vector>

#include "crew/activities.h"
#include "crew/conversation.h"
#include "crew/encounters.h"
#include "crew/talk_menus.h"
#include "crew_fixture.h"
#include "testkit/script_assembler.h"
#include "world/world_state.h"

namespace world_test {

class TalkWorld : public CrewFixture {
protected:
    void SetUp() override {
        for (std::int32_t i : {0, 2, 3, 4, 5, 6, 7})
            table.characters[static_cast<std::size_t>(i)].active = 1;
        NewCrew();
        for (std::int32_t i = 0; i < 8; ++i)
            Ch(i).position.Set(static_cast<std::int16_t>(1000 + 200 * i), 1000, 1, 2);
        g_WorldState = WS_WALK;
        g_GameClock.units = 100;
        // The player's side of a talk opens the sentence menus, whose tables a new game fills.
        ResetMenuTables();
    }
    // Attaches the story (failing the test on an error).
    void Load(const std::string& source) {
        story = kalv::testkit::AssembleScripts(source);
        ASSERT_EQ(story.error, "") << "line " << story.errorLine;
        scriptBytes = story.scriptOut;
        AttachScriptFile(scriptBytes.data(), static_cast<std::uint32_t>(scriptBytes.size()));
    }
    // Opens a talk between a and b, a speaking first, as a meeting does.
    static void Open(std::int32_t a, std::int32_t b) {
        ASSERT_TRUE(StartTalk(Ch(a), Ch(b), 0, 0));
        ASSERT_EQ(Ch(a).conversation.inTalk, 1);
    }
    // The last event of the kind in the trace, or null.
    static const crew_pending::FiredEvent* LastEvent(std::int32_t event) {
        for (std::int32_t i = crew_pending::g_EventTraceCount - 1; i >= 0; --i)
            if (crew_pending::g_EventTrace[i].event == event) return &crew_pending::g_EventTrace[i];
        return nullptr;
    }
    static std::int32_t CountEvents(std::int32_t event) {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < crew_pending::g_EventTraceCount; ++i)
            n += crew_pending::g_EventTrace[i].event == event;
        return n;
    }

    kalv::testkit::AssembledScripts story;
    std::vector<std::uint8_t> scriptBytes;
};

} // namespace world_test
