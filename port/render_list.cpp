// The draw slots and groups, the visible list, and the scene render.
#include "port/render_list.h"

#include "core/output_stream.h"
#include "graphics/span_buffer.h"
#include "port/bsp_renderer.h"
#include "port/graphics_glue.h"

DrawSlot g_DrawSlots[kDrawSlotCount];
// A count of -1 marks a free group, and 0 or more one in use, possibly empty. NewDrawGroup writes
// the -1 marks on its first call.
DrawGroup g_DrawGroups[kDrawGroupCount];
VisibleList g_VisibleList;

namespace {

std::int32_t g_slotCount = 0;
std::int32_t g_groupCount = 0;
bool g_groupsCleared = false;
bool g_listFullReported = false;
// Shared by all slots and overwritten for each one drawn. Its object member points into the slot's
// frame, while screen is a scaled copy, so the context is only good until the next
// LoadDrawContext.
SlotDrawContext g_context;

// Leaves entries and count as they are, so with this default RenderScene draws whatever the list
// already holds.
void NoVisibleSlots(VisibleList*) {}
void NoUpdate(std::int32_t) {}

VisibilityCallback g_visibility = NoVisibleSlots;

bool IsSlot(std::int32_t slot) {
    return slot >= 0 && slot < kDrawSlotCount;
}
bool IsGroup(std::int32_t group) {
    return group >= 0 && group < kDrawGroupCount;
}

void Report(const char* what, std::int32_t a, std::int32_t b) {
    if (cerr != nullptr) *cerr << what << " " << a << " " << b << "\n";
}

// Row `row` and the matching translation component scaled by a 4.12 factor.
void ScaleRow(TransformMatrix& m, int row, std::int32_t scale, std::int32_t& translation) {
    // In 4.12, 4096 is 1.0: a value of 2048 with scale 6144 (1.5) becomes 3072. The shift rounds
    // down, so -1 becomes -2, and the cast keeps only the low 16 bits.
    for (std::int16_t& value : m.rotation.m[row])
        value = static_cast<std::int16_t>((std::int32_t{value} * scale) >> 12);
    // The product needs 64 bits: a translation of 1000000 at scale 4096 already passes the 32-bit
    // range before the shift.
    translation = static_cast<std::int32_t>((std::int64_t{translation} * scale) >> 12);
}

void LoadDrawContext(const CoordFrame& frame) {
    const FrameScreen& screen = FrameScreenSettings();
    g_context.object = &frame.world;
    g_context.camera = {frame.viewX, frame.viewY, frame.viewZ};
    // Copied first, then scaled, so the frame's own matrix stays unscaled. Row 2 is left alone,
    // which keeps depth in world units.
    g_context.screen = frame.world;
    ScaleRow(g_context.screen, 0, screen.scaleX, g_context.screen.translation.x);
    ScaleRow(g_context.screen, 1, screen.scaleY, g_context.screen.translation.y);
}

} // namespace

std::int32_t DrawSlotCount() {
    return g_slotCount;
}

std::int32_t DrawGroupCount() {
    return g_groupCount;
}

const SlotDrawContext& CurrentDrawContext() {
    return g_context;
}

void ResetRenderList() {
    // Draw groups are not touched: they keep their member numbers, which AddDrawSlot may hand out
    // again.
    for (DrawSlot& slot : g_DrawSlots)
        slot.active = 0;
    g_slotCount = 0;
    g_VisibleList.count = 0;
    g_visibility = NoVisibleSlots;
}

// Takes the lowest inactive slot and answers its index, or -1 when all are in use. The frame is
// kept as a pointer, so it must outlive the slot's use.
std::int32_t AddDrawSlot(CoordFrame* frame, std::int16_t nodeValue) {
    for (std::int32_t i = 0; i < kDrawSlotCount; ++i) {
        DrawSlot& slot = g_DrawSlots[i];
        if (slot.active) continue;
        slot.frame = frame;
        slot.node = nodeValue;
        slot.active = 1;
        slot.sortBias = 0;
        slot.draw = DrawModelNode;
        slot.update = NoUpdate;
        ++g_slotCount;
        return i;
    }
    return -1;
}

// Freeing a slot twice would count it out twice: only an active slot is counted out.
void FreeDrawSlot(std::int32_t slot) {
    if (!IsSlot(slot) || !g_DrawSlots[slot].active) return;
    // Groups and the visible list may still hold this number; the active checks in RenderScene and
    // UpdateVisibleSlots skip it until the slot is reused.
    g_DrawSlots[slot].active = 0;
    --g_slotCount;
}

void SetVisibilityCallback(VisibilityCallback callback) {
    g_visibility = callback != nullptr ? callback : NoVisibleSlots;
}

VisibilityCallback CurrentVisibilityCallback() {
    return g_visibility;
}

std::int32_t NewDrawGroup() {
    if (!g_groupsCleared) {
        for (DrawGroup& group : g_DrawGroups)
            group.count = -1;
        g_groupCount = 0;
        g_groupsCleared = true;
    }
    if (g_groupCount >= kDrawGroupCount) return -1;
    for (std::int32_t i = 0; i < kDrawGroupCount; ++i) {
        if (g_DrawGroups[i].count != -1) continue;
        g_DrawGroups[i].count = 0;
        ++g_groupCount;
        return i;
    }
    return -1;
}

void AddToDrawGroup(std::int32_t group, std::int32_t slot) {
    // The slot is only checked for range, not for being active, and adding it twice lists it
    // twice.
    if (!IsGroup(group) || !IsSlot(slot) || g_DrawGroups[group].count < 0) return;
    DrawGroup& g = g_DrawGroups[group];
    if (g.count >= kDrawGroupMembers) {
        Report("AddToDrawGroup : group full, slot not added :", group, slot);
        return;
    }
    g.members[g.count++] = static_cast<std::int16_t>(slot);
}

void RemoveFromDrawGroup(std::int32_t group, std::int32_t slot) {
    if (!IsGroup(group)) return;
    DrawGroup& g = g_DrawGroups[group];
    for (std::int32_t i = 0; i < g.count; ++i) {
        if (g.members[i] != slot) continue;
        // Closes the gap so the others keep their order: removing 7 from 4, 7, 9 leaves 4, 9. Only
        // the first match goes.
        for (std::int32_t j = i + 1; j < g.count; ++j)
            g.members[j - 1] = g.members[j];
        --g.count;
        return;
    }
}

// A free group is not counted out again.
std::int32_t FreeDrawGroup(std::int32_t group) {
    if (IsGroup(group) && g_DrawGroups[group].count != -1) {
        g_DrawGroups[group].count = -1;
        --g_groupCount;
    }
    return group;
}

// Appends to the list without emptying it. With room for two more entries, a group of five adds
// its first two and the rest are dropped.
std::int32_t ShowDrawGroup(std::int32_t group) {
    VisibleList& list = g_VisibleList;
    if (!IsGroup(group)) return list.count;
    const DrawGroup& g = g_DrawGroups[group];
    for (std::int32_t i = 0; i < g.count; ++i) {
        if (list.count >= kVisibleListSize) {
            if (!g_listFullReported) Report("ShowDrawGroup : visible list full, group", group, i);
            // Silences further reports until RenderScene clears the flag, so a full list is
            // reported at most once per render.
            g_listFullReported = true;
            break;
        }
        list.entries[list.count++] = g.members[i];
    }
    return list.count;
}

void SortDrawSlots(std::int16_t* list, std::int32_t count) {
    if (count > kVisibleListSize) count = kVisibleListSize;
    std::int32_t keys[kVisibleListSize];
    for (std::int32_t i = 0; i < count; ++i) {
        const DrawSlot* slot = IsSlot(list[i]) ? &g_DrawSlots[list[i]] : nullptr;
        const std::int32_t z = slot && slot->frame ? slot->frame->world.translation.z : 0;
        // One step of bias weighs 16 units of depth: z 100 with bias 2 gives 132, with bias -1
        // gives 84. Smaller keys come first and so are drawn first.
        keys[i] = (slot ? slot->sortBias : 0) * 16 + z;
    }
    // A selection sort: equal keys may change places.
    for (std::int32_t i = 0; i < count; ++i) {
        for (std::int32_t j = i + 1; j < count; ++j) {
            if (keys[j] >= keys[i]) continue;
            std::swap(keys[i], keys[j]);
            std::swap(list[i], list[j]);
        }
    }
}

void ResolveFrameTree() {
    CoordFrame* camera = CameraFrame();
    camera->world.translation = {};
    SetIdentityMatrix(camera->world.rotation);
    ClearDoneFlags(RootFrame());
    camera->worldDone = 1;
    UpdateWorldMatrices(camera);
    TransformFrameTree(RootFrame());
}

void RenderScene(std::int32_t) {
    g_SortOverride = -1;
    g_listFullReported = false;
    // Must run before the visibility callback, so that a callback calling SortDrawSlots reads this
    // render's depths.
    ResolveFrameTree();

    g_visibility(&g_VisibleList);
    const std::int32_t count =
        g_VisibleList.count < kVisibleListSize ? g_VisibleList.count : kVisibleListSize;

    SpanBufferActive = 1;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t index = g_VisibleList.entries[i];
        if (!IsSlot(index)) continue;
        const DrawSlot& slot = g_DrawSlots[index];
        if (!slot.active || slot.frame == nullptr || slot.draw == nullptr) continue;
        // The draw function receives only the node value, so the slot's matrices have to be in the
        // shared context before the call.
        LoadDrawContext(*slot.frame);
        slot.draw(slot.node);
    }
    SpanBufferActive = 0;
    SetSortOverride(-1, 0);
}

// Works from the list as it stands, without asking the visibility callback again. Unlike draw,
// update receives the slot's index, and a slot without a frame is still updated.
void UpdateVisibleSlots() {
    const std::int32_t count =
        g_VisibleList.count < kVisibleListSize ? g_VisibleList.count : kVisibleListSize;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t index = g_VisibleList.entries[i];
        if (!IsSlot(index)) continue;
        const DrawSlot& slot = g_DrawSlots[index];
        if (slot.active && slot.update != nullptr) slot.update(index);
    }
}
