// Stand-ins for crew calls the shell, the world and the crew step already use: each records that
// it was used, or answers that nothing is there, until the crew module that owns it replaces it.
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_pending_record.h"
#include "crew/crew_save.h"
#include "crew/knowledge.h"
#include "crew/reply_text.h"
#include "crew/routines.h"
#include "crew/talk_menu.h"
#include "port/screen_text.h"
#include "world/save_stream.h"
#include "world/world_state.h"

namespace crew_pending {
FiredEvent g_EventTrace[kEventTraceSize];
std::int32_t g_EventTraceCount = 0;
std::uint8_t g_LastLaterCommand = 0;
std::uint32_t g_LastLaterValues[2] = {};
std::int32_t g_LaterCommands = 0;
std::int32_t g_LastRoutine[3] = {};
std::uint32_t g_PlayerTopics = 0;

void ClearEventTrace() {
    g_EventTraceCount = 0;
}
} // namespace crew_pending

// Keeps the event in the trace that tests read (a fixed table of the last events).
void RecordScriptEvent(std::int32_t event, const TaggedValue* values, std::int32_t count) {
    using namespace crew_pending;
    if (g_EventTraceCount == kEventTraceSize) {
        for (std::int32_t i = 1; i < kEventTraceSize; ++i)
            g_EventTrace[i - 1] = g_EventTrace[i];
        --g_EventTraceCount;
    }
    FiredEvent& fired = g_EventTrace[g_EventTraceCount++];
    fired.event = event;
    fired.count = 0;
    for (std::int32_t i = 0; i < count && i < kEventTraceValues; ++i)
        fired.values[fired.count++] = values[i];
}

// Stand-in until the conversations, Activities, knowledge and menus carry out their script
// commands: the command's code and first values are kept, and the script goes on.
void ScriptCommandNotYetCarried(std::uint8_t code, const std::uint32_t* values) {
    crew_pending::g_LastLaterCommand = code;
    crew_pending::g_LastLaterValues[0] = values[0];
    crew_pending::g_LastLaterValues[1] = values[1];
    ++crew_pending::g_LaterCommands;
}

// Stand-in until the routines switch a character's routine script.
void SetRoutine(std::int32_t character, std::int32_t routine, std::int32_t onDuty) {
    crew_pending::g_LastRoutine[0] = character;
    crew_pending::g_LastRoutine[1] = routine;
    crew_pending::g_LastRoutine[2] = onDuty;
}

// Stand-ins until the routines and needs run: no routine starts and no need stops a step.
void StartRoutines() {}
std::int32_t CheckNeeds(Character&) {
    return 0;
}

// Stand-ins until the characters keep facts and topics: nothing is stored, and only the
// player knows the topics a test gave it.
void InitFacts() {}
std::uint16_t AddFact(Character&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) {
    return kNoFact;
}
std::int32_t TestTopicBit(std::int32_t character, std::int32_t topic) {
    if (character != 0 || topic < 0 || topic > 31) return 0;
    return static_cast<std::int32_t>(crew_pending::g_PlayerTopics >> topic & 1);
}

// Stand-ins until the characters keep facts and topics: no fact is known, no topic is told.
std::int32_t QueryFact(const Character&, std::int32_t, std::int32_t, std::int32_t, FactAnswer&,
                       std::int32_t) {
    return 0;
}
void SetTopicBit(std::int32_t, std::int32_t) {}
std::uint16_t TopicToTell(std::int32_t, std::int32_t) {
    return 0xFFFF;
}

