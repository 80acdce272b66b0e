// What the crew's stand-ins recorded, for tests.
#pragma once

#include <cstdint>

#include "crew/script_events.h"

namespace crew_pending {

// The script events fired, oldest first: the last kEventTraceSize are kept (a fixed table, so
// that a long game never grows it).
constexpr std::int32_t kEventTraceSize = 32;
constexpr std::int32_t kEventTraceValues = 8;
struct FiredEvent {
    std::int32_t event = 0;
    std::int32_t count = 0;
    TaggedValue values[kEventTraceValues];
};
extern FiredEvent g_EventTrace[kEventTraceSize];
extern std::int32_t g_EventTraceCount;
void ClearEventTrace();

} // namespace crew_pending

// Keeps a fired event in the trace.
void RecordScriptEvent(std::int32_t event, const TaggedValue* values, std::int32_t count);
