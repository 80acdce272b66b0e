// The small world tables the scripts address: the script trigger lists of kinds, Locations and
// world objects, the 90 world objects, the 256 world flags and the reply-kind tables.
#pragma once

#include <cstdint>

// A script trigger attached to a kind, a Location or a world object; the lists are chained
// through `next`, newest first.
struct ScriptTrigger {
    ScriptTrigger* next = nullptr;
};

// A world object: its 12 bytes of the crew tables and the head of its script list.
constexpr std::int32_t kWorldObjectCount = 90;
struct WorldObject {
    std::uint8_t bytes[12] = {};
    ScriptTrigger* scripts = nullptr;
};
extern WorldObject g_WorldObjects[kWorldObjectCount];

// Pushes the node at the head of the list.
void PushScriptTrigger(ScriptTrigger*& head, ScriptTrigger* node);
void AttachObjectScript(WorldObject& object, ScriptTrigger* node);
void ClearWorldObject(WorldObject& object);

// World flags (g_WorldFlags of the world's state): op 0 sets the bit, 1 clears it, any other
// answers it. A bit outside 0..255 answers 0 and changes nothing.
std::int32_t WorldFlag(std::int32_t bit, std::int32_t op);
void ClearWorldFlags();

// The reply kind of a kind code 0..27 in column 0..2; an entry -1, or a code or column outside
// the tables, reads as 1.
std::int32_t LookupReplyKind(std::int32_t index, std::int32_t column);
