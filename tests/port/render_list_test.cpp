// The render list: slots and groups, the visible list with its limits, the nearest-first sort,
// and what RenderScene and UpdateVisibleSlots call with what.
#include "port/render_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/output_stream.h"
#include "graphics/span_buffer.h"
#include "model_scene.h"
#include "port/graphics_glue.h"

namespace {

// One call of the draw callback. The flag and the context are copied during the call, because the
// state they come from may differ once RenderScene has returned.
struct DrawCall {
    std::int32_t node;
    std::int32_t worldPass; // the rasteriser's world-pass flag during the call
    SlotDrawContext context;
};

// The callbacks receive a single number and no pointer to the test, so what they record is kept in
// globals that the fixture empties.
std::vector<DrawCall> g_draws;
std::vector<std::int32_t> g_updates;
std::vector<std::int32_t> g_shownGroups;

// The draw callback is given the slot's node value, while the update callback is given the slot's
// number. Tests that compare the two lists must keep them apart.
void RecordDraw(std::int32_t node) {
    g_draws.push_back({node, SpanBufferActive, CurrentDrawContext()});
}
void RecordUpdate(std::int32_t slot) {
    g_updates.push_back(slot);
}
// The game's kind of callback: the groups of the test, nearest first.
void ShowGroupsSorted(VisibleList* list) {
    // ShowDrawGroup appends to the shared visible list, so the count is reset first; otherwise the
    // slots of the last render would stay in it.
    list->count = 0;
    for (std::int32_t group : g_shownGroups)
        ShowDrawGroup(group);
    // Sorting comes after all groups are in, so the order holds across groups and not just within
    // one.
    SortDrawSlots(list->entries, list->count);
}

// A fresh frame system and render list, the screen 320 x 240 with H 240, groups all free.
class RenderList : public ::testing::Test, public port_test::ModelScene {
protected:
    // These globals outlive each test, so they are emptied before the next one adds to them.
    RenderList() {
        g_draws.clear();
        g_updates.clear();
        g_shownGroups.clear();
    }

    // A recording slot whose frame lies at camera z, in a group of its own that is shown.
    std::int32_t SlotAt(std::int32_t z, std::int16_t node) {
        // The frame hangs directly under the root frame, so the z set here serves as its depth for
        // the sort. Slots and groups are taken lowest first, so the first call in a test returns
        // slot 0.
        CoordFrame* frame = NewFrame(RootFrame());
        SetFramePosition(frame, 0, 0, z);
        const std::int32_t slot = AddDrawSlot(frame, node);
        g_DrawSlots[slot].draw = RecordDraw;
        g_DrawSlots[slot].update = RecordUpdate;
        const std::int32_t group = NewDrawGroup();
        AddToDrawGroup(group, slot);
        g_shownGroups.push_back(group);
        return slot;
    }

    static std::vector<std::int32_t> DrawnNodes() {
        std::vector<std::int32_t> nodes;
        for (const DrawCall& c : g_draws)
            nodes.push_back(c.node);
        return nodes;
    }
};

TEST_F(RenderList, SlotsAreTakenLowestFirstAndAFreedOneAgain) {
    CoordFrame* frame = NewFrame(RootFrame());
    EXPECT_EQ(AddDrawSlot(frame, 7), 0);
    EXPECT_EQ(AddDrawSlot(frame, 8), 1);
    EXPECT_EQ(AddDrawSlot(frame, 9), 2);
    // Only the first of these four calls frees a slot; the others name a free slot or a number
    // outside the table. The count therefore goes from 3 to 2 and slot 1 is the lowest free one.
    FreeDrawSlot(1);
    FreeDrawSlot(1); // a second free changes nothing
    FreeDrawSlot(-1);
    FreeDrawSlot(kDrawSlotCount);
    EXPECT_EQ(DrawSlotCount(), 2);
    EXPECT_EQ(AddDrawSlot(frame, 10), 1);
    EXPECT_EQ(g_DrawSlots[1].node, 10);
    EXPECT_EQ(g_DrawSlots[1].sortBias, 0);
    // Slots 0 to 2 are in use again, so filling goes on at 3. Once the table is full the call
    // answers -1.
    for (int i = 3; i < kDrawSlotCount; ++i)
        ASSERT_EQ(AddDrawSlot(frame, 0), i);
    EXPECT_EQ(AddDrawSlot(frame, 0), -1);
    EXPECT_EQ(DrawSlotCount(), kDrawSlotCount);
}

TEST_F(RenderList, TheDefaultCallbackShowsNothingAndTheWorldPassEndsClear) {
    CoordFrame* frame = NewFrame(RootFrame());
    SetFramePosition(frame, 0, 0, 1000);
    // The slot can draw but belongs to no group and no callback is set, so nothing makes it
    // visible.
    g_DrawSlots[AddDrawSlot(frame, 3)].draw = RecordDraw;
    // A left-over value, to show that RenderScene puts the override back to -1.
    g_SortOverride = 5;
    RenderScene();
    EXPECT_TRUE(g_draws.empty());
    EXPECT_EQ(SpanBufferActive, 0);
    EXPECT_EQ(g_SortOverride, -1);
}

TEST_F(RenderList, VisibleSlotsAreDrawnNearestFirstInTheWorldPass) {
    // The farther slot is made and shown first, so only the sort can bring 30 before 50.
    SlotAt(500, 50);
    const std::int32_t nearer = SlotAt(300, 30);
    SetVisibilityCallback(ShowGroupsSorted);
    RenderScene();
    EXPECT_EQ(DrawnNodes(), (std::vector<std::int32_t>{30, 50}));
    for (const DrawCall& c : g_draws)
        EXPECT_EQ(c.worldPass, 1);

    // Bias 20 on the nearer one: key 300 + 320 = 620 against 500.
    g_draws.clear();
    // A step of the bias weighs 16 units of depth: 20 x 16 = 320, enough to put the nearer slot
    // behind the other.
    g_DrawSlots[nearer].sortBias = 20;
    RenderScene();
    EXPECT_EQ(DrawnNodes(), (std::vector<std::int32_t>{50, 30}));
}

TEST_F(RenderList, SortingPutsSmallerKeysFirst) {
    const std::int32_t z[] = {900, -40, 300, 300, 10};
    std::vector<std::int16_t> list;
    for (std::int32_t i = 0; i < 5; ++i)
        list.push_back(static_cast<std::int16_t>(SlotAt(z[i], 0)));
    // No callback is set, so this render draws nothing; it is needed because the sort reads the
    // depths that it works out.
    RenderScene(); // the frames' camera-space z
    SortDrawSlots(list.data(), static_cast<std::int32_t>(list.size()));
    std::vector<std::int32_t> keys;
    for (std::int16_t slot : list)
        keys.push_back(g_DrawSlots[slot].frame->world.translation.z);
    // Depths and not slot numbers are compared, so the two slots at 300 may come in either order.
    // A negative depth sorts before the positive ones.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{-40, 10, 300, 300, 900}));
}

TEST_F(RenderList, AFreedSlotIsSkippedByRenderAndUpdate) {
    const std::int32_t a = SlotAt(400, 1);
    const std::int32_t b = SlotAt(600, 2);
    SetVisibilityCallback(ShowGroupsSorted);
    RenderScene();
    UpdateVisibleSlots();
    // Updates follow the sorted visible list of the last render, so the slot at 400 comes before
    // the one at 600.
    EXPECT_EQ(g_updates, (std::vector<std::int32_t>{a, b}));

    // Freed after it was shown: the list of the last render still names it.
    FreeDrawSlot(a);
    g_updates.clear();
    UpdateVisibleSlots();
    EXPECT_EQ(g_updates, (std::vector<std::int32_t>{b}));
    g_draws.clear();
    g_VisibleList.count = 0;
    SetVisibilityCallback([](VisibleList* list) {
        // Written directly, without ShowDrawGroup: entry 0 names the freed slot a and entry 1 the
        // live slot b, so the render itself has to pass over a.
        list->entries[0] = 0;
        list->entries[1] = 1;
        list->count = 2;
    });
    RenderScene();
    EXPECT_EQ(DrawnNodes(), (std::vector<std::int32_t>{2}));
}

TEST_F(RenderList, TheDrawCallbackSeesTheScreenScaledObjectMatrix) {
    CoordFrame* frame = NewFrame(RootFrame());
    SetFramePosition(frame, 100, -50, 1000);
    RotateFrameY(frame, 512);
    const std::int32_t slot = AddDrawSlot(frame, 4);
    g_DrawSlots[slot].draw = RecordDraw;
    const std::int32_t group = NewDrawGroup();
    AddToDrawGroup(group, slot);
    g_shownGroups = {group};
    SetVisibilityCallback(ShowGroupsSorted);
    RenderScene();
    ASSERT_EQ(g_draws.size(), 1u);
    const SlotDrawContext& c = g_draws[0].context;
    // The context points at the frame's own matrix and not at a copy, hence the comparison of
    // addresses.
    EXPECT_EQ(c.object, &frame->world);
    EXPECT_EQ(c.camera, (LongVector{frame->viewX, frame->viewY, frame->viewZ}));
    const FrameScreen& screen = FrameScreenSettings();
    // The numbers below rest on these two scales, so a mismatch ends the test here.
    ASSERT_EQ(screen.scaleX, 6144); // 8192 x 240 / 320
    ASSERT_EQ(screen.scaleY, 8192);
    // Row 0 is scaled by x and row 1 by y, while row 2 keeps its values, as the depth is not
    // scaled.
    const std::int32_t scale[3] = {screen.scaleX, screen.scaleY, kFixedOne};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(c.screen.rotation.m[row][col],
                      frame->world.rotation.m[row][col] * scale[row] >> 12)
                << row << "," << col;
    // In 12-bit fixed point 6144 is 1.5 and 8192 is 2, so (100, -50, 1000) becomes (150, -100,
    // 1000).
    EXPECT_EQ(c.screen.translation, (LongVector{100 * 6144 >> 12, -50 * 2, 1000}));
}

TEST_F(RenderList, GroupsRunOutAndAFreedOneIsTakenAgain) {
    for (std::int32_t g = 0; g < kDrawGroupCount; ++g)
        ASSERT_EQ(NewDrawGroup(), g);
    EXPECT_EQ(NewDrawGroup(), -1);
    // The call returns its argument whether or not it freed anything, so only the count tells that
    // the second call did nothing.
    EXPECT_EQ(FreeDrawGroup(77), 77);
    EXPECT_EQ(FreeDrawGroup(77), 77); // already free: counted out once
    EXPECT_EQ(DrawGroupCount(), kDrawGroupCount - 1);
    EXPECT_EQ(NewDrawGroup(), 77);
    EXPECT_EQ(NewDrawGroup(), -1);
}

TEST_F(RenderList, MembersLeaveAGroupInOrder) {
    const std::int32_t group = NewDrawGroup();
    // None of these slots has been taken: a group checks the range of a slot number but not
    // whether the slot is in use.
    for (std::int32_t slot : {4, 5, 6, 7})
        AddToDrawGroup(group, slot);
    // The later members move up to close the gap, giving 4, 6, 7. Moving the last one into the
    // hole would give 4, 7, 6 and change the order.
    RemoveFromDrawGroup(group, 5);
    RemoveFromDrawGroup(group, 99); // not a member
    const DrawGroup& g = g_DrawGroups[group];
    EXPECT_EQ(std::vector<std::int16_t>(g.members, g.members + g.count),
              (std::vector<std::int16_t>{4, 6, 7}));
}

// Nothing writes past the group or visible tables: a seventeenth member, more than 256 visible
// entries, and numbers outside 0..255 are refused.
TEST_F(RenderList, TablesAreNeverWrittenPastTheirEnds) {
    const std::int32_t group = NewDrawGroup();
    for (std::int32_t slot = 0; slot < kDrawGroupMembers + 1; ++slot)
        AddToDrawGroup(group, slot);
    EXPECT_EQ(g_DrawGroups[group].count, kDrawGroupMembers);
    EXPECT_NE(errors.Text().find("AddToDrawGroup : group full"), std::string::npos);
    const std::int32_t next = NewDrawGroup();
    // This group was taken straight after the full one, so a member written past the end could
    // show up in it.
    EXPECT_EQ(g_DrawGroups[next].count, 0); // the neighbour is untouched

    // One below the range, one just past it, and 40000, which does not fit the 16-bit members.
    // Each is tried both as a group and as a slot number.
    for (std::int32_t bad : {-1, kDrawGroupCount, 40000}) {
        AddToDrawGroup(bad, 3);
        AddToDrawGroup(next, bad);
        EXPECT_EQ(ShowDrawGroup(bad), g_VisibleList.count);
        EXPECT_EQ(FreeDrawGroup(bad), bad);
    }
    EXPECT_EQ(g_DrawGroups[next].count, 0);

    // 17 shows of 16 members: the list stops at 256, with one line for the render.
    SetVisibilityCallback([](VisibleList* list) {
        list->count = 0;
        // 16 shows of 16 members fill the list to exactly 256; the 17th show and the one after the
        // loop are both refused, yet just one message may appear.
        for (int i = 0; i < 17; ++i)
            ShowDrawGroup(0);
        ShowDrawGroup(0);
    });
    RenderScene();
    EXPECT_EQ(g_VisibleList.count, kVisibleListSize);
    const std::string text = errors.Text();
    const std::string line = "ShowDrawGroup : visible list full";
    ASSERT_NE(text.find(line), std::string::npos);
    // Searches again from one character past the first hit. The check above must stop the test if
    // there is none, as npos + 1 would wrap round to 0.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
    RenderScene();
    // Starts at the length of the earlier text, so only a message from the second render can be
    // found.
    EXPECT_NE(errors.Text().find(line, text.size()), std::string::npos) << "once a render";
}

} // namespace
