// World objects, world flags and the reply-kind lookup.
#include "world/world_objects.h"

#include <algorithm>
#include <iterator>

#include "world/reply_kind_tables.h"
#include "world/world_state.h"

// Links script triggers into singly linked lists, packs the world flags eight to a byte and reads
// reply kinds from tables. Nothing here allocates or frees a trigger node; the lists only chain
// nodes the caller supplies.
WorldObject g_WorldObjects[kWorldObjectCount];

void PushScriptTrigger(ScriptTrigger*& head, ScriptTrigger* node) {
    if (node == nullptr) return;
    node->next = head;
    head = node;
}

void AttachObjectScript(WorldObject& object, ScriptTrigger* node) {
    PushScriptTrigger(object.scripts, node);
}

// Only detaches the list: its nodes are not freed, and the object's 12 bytes stay as they are.
void ClearWorldObject(WorldObject& object) {
    object.scripts = nullptr;
}

std::int32_t WorldFlag(std::int32_t bit, std::int32_t op) {
    if (bit < 0 || bit >= kWorldFlagCount) return 0;
    // Bit 10, for example, lies in byte 1 (10 >> 3) under mask 4 (1 << 2).
    std::uint8_t& byte = g_WorldFlags[bit >> 3];
    const auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
    if (op == 0)
        byte = static_cast<std::uint8_t>(byte | mask);
    else if (op == 1)
        byte = static_cast<std::uint8_t>(byte & ~mask);
    // Read after the change, so setting answers 1 and clearing answers 0.
    return (byte & mask) ? 1 : 0;
}

void ClearWorldFlags() {
    std::fill(std::begin(g_WorldFlags), std::end(g_WorldFlags), std::uint8_t{0});
}

std::int32_t LookupReplyKind(std::int32_t index, std::int32_t column) {
    if (index < 0 || index >= kReplyKindCodes || column < 0 || column >= kReplyKindColumns)
        return 1;
    const std::int16_t kind = kReplyKinds[column][index];
    return kind == -1 ? 1 : kind;
}
