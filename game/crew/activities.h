// The crew's Activity queues as the crew step uses them: the shared pool, creating and stepping
// Activities, and what an Activity is.
#pragma once

#include <cstdint>

struct Character;

constexpr std::uint16_t kNoActivity = 0xFFFF;

// Activity types the crew step tells apart.
namespace ActivityKind {
constexpr std::int32_t kTalk = 2;
constexpr std::int32_t kFirstListening = 11; // 11..13: waiting on another character
constexpr std::int32_t kFollow = 12;
constexpr std::int32_t kLastListening = 13;
} // namespace ActivityKind

// A request for an Activity, in its fields' order.
struct ActivitySpec {
    std::int32_t type = 0;
    std::int32_t other = 0;
    std::int32_t actor = 0;
    std::int32_t targetA = 0;
    std::int32_t targetB = 0;
    std::int32_t targetC = 0;
    std::int32_t targetD = 0;
    std::int32_t priorityBias = 0;
};

void InitActivityPool();
// The new Activity's index, an equal one's, or 0xFFFF when refused.
std::uint16_t CreateActivity(const ActivitySpec& spec, std::int32_t priority,
                             std::int32_t routineFlag);
void RemoveActivity(std::uint16_t index, Character& ch);
void RemoveAllActivities(Character& ch);
// One frame of the queue that starts at `first`.
void StepActivities(std::uint16_t first);
// The Activity's type, other character and first target; -1 for an index not in use.
std::int32_t ActivityType(std::uint16_t index);
std::int32_t ActivityOther(std::uint16_t index);
std::int32_t ActivityTargetA(std::uint16_t index);
