// Stand-ins for crew calls the shell, the world and the crew step already use: each records that
// it was used, or answers that nothing is there, until the crew module that owns it replaces it.
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_pending_record.h"
#include "crew/crew_save.h"
#include "crew/reply_text.h"
#include "crew/routines.h"
#include "crew/talk_menu.h"
#include "port/screen_text.h"
#include "world/save_stream.h"
#include "world/world_state.h"

namespace crew_pending {
FiredEvent g_EventTrace[kEventTraceSize];
std::int32_t g_EventTraceCount = 0;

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
