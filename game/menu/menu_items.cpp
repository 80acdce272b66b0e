// The menu item tables: the builders, the release of the frames and slots no entry holds any
// more, highlighting, placing, spinning and the accessors of the screens.
#include <algorithm>
#include <array>

#include "core/output_stream.h"
#include "menu/menu_items.h"
#include "menu/menu_profile.h"
#include "plat/kernel.h"
#include "port/bsp_renderer.h"
#include "port/coord_frame.h"
#include "port/render_list.h"

// Builds a screen's items into the current table one entry at a time, giving each a coordinate
// frame and a draw slot that the spin steps later find again by slot number. Saving the screen
// copies the table, so both tables may name the same frames and slots; one is freed only when
// neither names it. A screen to be kept must therefore be saved before its entries are built over.
// Entries are built in rising index order, then highlighted and placed, because a new entry starts
// unhighlighted and at the origin.
MenuTables g_MenuTables;
MenuHooks g_MenuHooks;
std::int32_t* g_MenuEffectsSlider = nullptr;
std::int32_t g_MenuWaitingForKey = 0;

namespace {

// The frame of every draw slot the engine made for an item or a slider's marker. A slot that
// no entry of either table names any more is freed with its frame: the load screen empties the
// current table by its count alone, and screens of equal counts overwrite entries that were
// never copied, so the tables themselves cannot be trusted to free what they drop.
std::array<CoordFrame*, kDrawSlotCount> s_ownedFrame{};

// Index 29 is refused although the table has 30 rows: the last row is kept for the end mark, so
// writing index + 1 stays inside the array.
bool ValidIndex(std::int32_t index) {
    return index >= 0 && index < kMaxMenuItems;
}

MenuItem* CurrentItem(std::int32_t index) {
    if (!ValidIndex(index) || g_MenuTables.current[index].kind == kMenuEnd) return nullptr;
    return &g_MenuTables.current[index];
}

MenuItem* PreviousItem(std::int32_t index) {
    if (!ValidIndex(index) || g_MenuTables.previous[index].kind == kMenuEnd) return nullptr;
    return &g_MenuTables.previous[index];
}

// The frame and the slot succeed or fail together: on failure the caller gets -1 and a null frame,
// and the item stays in the table without a picture.
std::int32_t MakeSlot(CoordFrame*& frame, std::int32_t image) {
    frame = NewFrame(RootFrame());
    if (frame == nullptr) {
        *cerr << "Menu: no coordinate frame left for an item\n";
        return -1;
    }
    const std::int32_t slot = AddDrawSlot(frame, static_cast<std::int16_t>(image));
    if (slot < 0) {
        *cerr << "Menu: no draw slot left for an item\n";
        // The frame is not yet entered in s_ownedFrame, so no later release would find it; it has
        // to be freed here.
        FreeFrame(frame);
        frame = nullptr;
        return -1;
    }
    s_ownedFrame[static_cast<std::size_t>(slot)] = frame;
    return slot;
}

// The slot goes before its frame so that it never refers to a freed one. Clearing the array entry,
// which `frame` refers to, marks the slot as no longer ours and prevents a second release.
void ReleaseSlot(std::int32_t slot) {
    CoordFrame*& frame = s_ownedFrame[static_cast<std::size_t>(slot)];
    FreeDrawSlot(slot);
    FreeFrame(frame);
    frame = nullptr;
}

void MarkTable(const MenuItem* table, std::int32_t limit, std::array<bool, kDrawSlotCount>& used) {
    for (std::int32_t i = 0; i < limit && table[i].kind != kMenuEnd; ++i) {
        for (std::int32_t slot : {table[i].slot, table[i].markerSlot})
            if (slot >= 0 && slot < kDrawSlotCount) used[static_cast<std::size_t>(slot)] = true;
    }
}

// Frees every slot of ours that neither the previous screen's items nor the current table's
// entries before its end mark hold.
void ReleaseDroppedItems() {
    std::array<bool, kDrawSlotCount> used{};
    // The previous table is bounded by its count as well as its end mark. The current one goes by
    // its end mark alone, since its count is set separately from the builders and may not match
    // while a screen is being built.
    MarkTable(g_MenuTables.previous, g_MenuTables.previousCount, used);
    MarkTable(g_MenuTables.current, kMenuTableSize, used);
    for (std::size_t slot = 0; slot < s_ownedFrame.size(); ++slot)
        if (s_ownedFrame[slot] && !used[slot]) ReleaseSlot(static_cast<std::int32_t>(slot));
}

// A slot of -1 is passed over, so callers need not check whether the item ever got one.
void SetSlotImage(std::int32_t slot, std::int32_t image) {
    if (slot >= 0 && slot < kDrawSlotCount)
        g_DrawSlots[slot].node = static_cast<std::int16_t>(image);
}

// Shows the item's image for its highlight and, for a toggle, its value.
void ShowItem(const MenuItem& item) {
    // A toggle without a value pointer counts as not zero and shows its first pair of images.
    const bool zeroToggle = item.kind == kMenuToggle && item.value && *item.value == 0;
    if (zeroToggle)
        SetSlotImage(item.slot, item.highlighted ? item.secondHighlightImage : item.secondImage);
    else
        SetSlotImage(item.slot, item.highlighted ? item.highlightImage : item.image);
    if (item.kind == kMenuSlider)
        SetSlotImage(item.markerSlot,
                     item.highlighted ? item.secondHighlightImage : item.secondImage);
}

// Writes the entry and the end mark after it, and frees what the entry's old occupant held.
MenuItem& NewEntry(std::int32_t index, std::int32_t kind, std::int32_t image,
                   std::int32_t highlightImage, std::int32_t up, std::int32_t down,
                   std::int32_t left, std::int32_t right, MenuAction back, MenuAction select) {
    // The builders go on writing through the returned reference, so a refused index still needs an
    // entry to write to. This one is in neither table and is reset on each use.
    static MenuItem s_discard;
    if (!ValidIndex(index)) {
        *cerr << "Menu: item " << index << " outside the table\n";
        s_discard = MenuItem{};
        return s_discard;
    }
    MenuItem& item = g_MenuTables.current[index];
    // The picture-change words are left as they are: the installer's button clears the ones
    // it needs after making the item.
    const MenuItem old = item;
    // The spin word and flags do go back to 0, so a rebuilt item stands at angle 0 and needs its
    // spin step installed again on the new slot.
    item = MenuItem{};
    item.delay = old.delay;
    item.stepCount = old.stepCount;
    item.newImage = old.newImage;
    item.newHighlightImage = old.newHighlightImage;
    item.switchStep = old.switchStep;
    item.stepCounter = old.stepCounter;
    item.spinning = old.spinning;
    item.kind = kind;
    item.image = image;
    item.highlightImage = highlightImage;
    item.up = up;
    item.down = down;
    item.left = left;
    item.right = right;
    item.back = back;
    item.select = select;
    // The new end mark cuts off all later entries: building entry 0 over a five-item screen drops
    // all five, and their slots are freed next unless the previous table holds them. Building out
    // of order would cut off entries just made.
    g_MenuTables.current[index + 1] = MenuItem{};
    ReleaseDroppedItems();
    // Made after the release, so the slots just freed can serve again.
    item.slot = MakeSlot(item.frame, image);
    return item;
}

// The item frame's rotation back to identity, turned about Y by the angle; the position stays.
void TurnFrame(CoordFrame* frame, std::int32_t angle) {
    // Resetting the local matrix also wipes the translation, so it is saved first. Starting from
    // identity makes the angle absolute, and repeated steps do not add up rounding errors.
    const LongVector position = frame->local.translation;
    frame->local = TransformMatrix{};
    SetIdentityMatrix(frame->local.rotation);
    frame->local.translation = position;
    RotateFrameY(frame, angle);
}

// The slider value is used directly as a distance along x: with the item at x 100, a value of 300
// puts the marker at 400, and a null value leaves it at 100.
void PlaceMarker(const MenuItem& item, std::int32_t dz) {
    if (item.markerFrame == nullptr) return;
    const std::int32_t value = item.value ? *item.value : 0;
    SetFramePosition(item.markerFrame, item.x + value, item.y, item.z + dz);
}

} // namespace

// The current table is searched first. After a save both tables can name the slot, and the spin
// state then advances in the current copy only.
MenuItem* MenuItemOfSlot(std::int32_t slot) {
    for (MenuItem* table : {g_MenuTables.current, g_MenuTables.previous})
        for (std::int32_t i = 0; i < kMenuTableSize && table[i].kind != kMenuEnd; ++i)
            if (table[i].slot == slot) return &table[i];
    return nullptr;
}

// The front end's spin: a turning spinner goes on until it is back at 0, a highlighted button
// keeps turning. The angle stays on the 1/16-turn grid.
void StepMenuSpin(std::int32_t slot) {
    MenuItem* item = MenuItemOfSlot(slot);
    if (item == nullptr || item->frame == nullptr) return;
    std::int32_t angle = item->spin & kSpinAngleMask;
    // An unhighlighted button caught in mid-turn is not stopped here; like a spinner it runs on to
    // angle 0.
    if (angle == 0 && !(item->kind == kMenuButton && item->highlighted)) return;
    const bool up = (item->spin & kSpinTurningUp) != 0;
    // The mask works out to 0xF00, so sixteen steps make a turn and both directions wrap: up from
    // 0xF00 gives 0, down from 0 gives 0xF00.
    angle = (angle + (up ? kSpinStep : -kSpinStep)) & (kSpinAngleMask & ~(kSpinStep - 1));
    item->spin = (item->spin & ~kSpinAngleMask) | angle;
    TurnFrame(item->frame, angle);
}

// The installer's spin: after the delay, a button turns while steps are owed and on to the end
// of that turn; its pictures change when the step counter meets the switch step.
void StepPictureChange(std::int32_t slot) {
    MenuItem* item = MenuItemOfSlot(slot);
    if (item == nullptr) return;
    // A delay of 3 lets three calls pass, and the turn starts on the fourth.
    if (item->delay > 0) {
        --item->delay;
        return;
    }
    const std::int32_t angle = item->spin & kSpinAngleMask;
    // Steps can run out in mid-turn: 20 steps from angle 0 make one turn and a quarter, then 12
    // more calls bring the item back to 0. `spinning` is cleared on the call after that.
    if (angle == 0 && (item->kind != kMenuButton || item->stepCount == 0)) {
        item->spinning = 0;
        return;
    }
    item->spinning = 1;
    // The counter is raised before the comparison, so a switch step of 1 changes the pictures on
    // the first turning step, and 0 never matches in a change started from 0.
    if (++item->stepCounter == item->switchStep) {
        item->image = item->newImage;
        item->highlightImage = item->newHighlightImage;
        SetSlotImage(item->slot, item->highlighted ? item->highlightImage : item->image);
    }
    const std::int32_t direction = item->spin & kSpinTurningUp;
    const std::int32_t turned =
        (direction ? angle + kSpinStep : angle - kSpinStep) & (kSpinAngleMask & ~(kSpinStep - 1));
    if (item->frame) TurnFrame(item->frame, turned);
    item->spin = direction | turned;
    // A negative count is not counted down, so such a button keeps turning.
    if (item->stepCount > 0) --item->stepCount;
}

void StartMenuPictureChange(std::int32_t index, std::int32_t delay, std::int32_t steps,
                            std::int32_t image, std::int32_t highlightImage,
                            std::int32_t switchStep) {
    MenuItem* item = CurrentItem(index);
    if (item == nullptr) return;
    item->delay = delay;
    item->stepCount = steps;
    item->newImage = image;
    item->newHighlightImage = highlightImage;
    item->switchStep = switchStep;
    // NewEntry carries the old counter over, so without this reset the switch step would be
    // measured from an earlier change. The angle is left alone: a change begun in mid-turn goes on
    // from there.
    item->stepCounter = 0;
    if (item->flags == 0) SetItemSpin(index);
}

void AddMenuButton(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                   std::int32_t up, std::int32_t down, std::int32_t left, std::int32_t right,
                   MenuAction back, MenuAction select) {
    NewEntry(index, kMenuButton, image, highlightImage, up, down, left, right, back, select);
}

// Only the kind differs from a button. Neither spin step starts a spinner from angle 0; something
// else must set its angle first.
void AddMenuSpinner(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                    std::int32_t up, std::int32_t down, std::int32_t left, std::int32_t right,
                    MenuAction back, MenuAction select) {
    NewEntry(index, kMenuSpinner, image, highlightImage, up, down, left, right, back, select);
}

void AddMenuSlider(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                   std::int32_t markerImage, std::int32_t markerHighlightImage, std::int32_t up,
                   std::int32_t down, std::int32_t* value, MenuAction back, MenuAction select) {
    MenuItem& item =
        NewEntry(index, kMenuSlider, image, highlightImage, up, down, -1, -1, back, select);
    // The pointer is kept and read again whenever the marker is placed, so the variable must
    // outlive the entry.
    item.value = value;
    item.secondImage = markerImage;
    item.secondHighlightImage = markerHighlightImage;
    // A refused slider must not take a marker slot, as no table entry would name it.
    if (ValidIndex(index)) item.markerSlot = MakeSlot(item.markerFrame, markerImage);
}

void AddMenuToggle(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                   std::int32_t image0, std::int32_t highlightImage0, std::int32_t up,
                   std::int32_t down, std::int32_t* value, MenuAction back, MenuAction select) {
    MenuItem& item =
        NewEntry(index, kMenuToggle, image, highlightImage, up, down, -1, -1, back, select);
    item.value = value;
    item.secondImage = image0;
    item.secondHighlightImage = highlightImage0;
    // The slot was made with the image for a value other than 0; the value is known only now, so
    // the picture is chosen again.
    ShowItem(item);
}

void ReplaceMenuButton(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                       std::int32_t up, std::int32_t down, std::int32_t left, std::int32_t right,
                       MenuAction back, MenuAction select) {
    MenuItem* item = CurrentItem(index);
    if (item == nullptr) return;
    // Position, highlight, spin and flags stay as they were, which is why ShowItem picks the
    // picture by the kept highlight.
    item->kind = kMenuButton;
    item->image = image;
    item->highlightImage = highlightImage;
    item->up = up;
    item->down = down;
    item->left = left;
    item->right = right;
    item->back = back;
    item->select = select;
    if (item->slot >= 0) {
        g_DrawSlots[item->slot].draw = DrawModelNode;
        ShowItem(*item);
    }
}

std::int32_t SavePreviousMenu() {
    MenuTables& t = g_MenuTables;
    if (t.previousCount != t.count) {
        std::copy(std::begin(t.current), std::end(t.current), std::begin(t.previous));
        // Set before the release, which uses this count to decide which previous entries still
        // hold their slots.
        t.previousCount = t.count;
        ReleaseDroppedItems();
    }
    return t.count;
}

void SetMenuItemCount(std::int32_t count) {
    // The builders do not count what they add; the screen states its number here, and
    // SavePreviousMenu compares that number.
    g_MenuTables.count = std::clamp(count, 0, kMaxMenuItems);
}

std::int32_t GetMenuItemCount() {
    return g_MenuTables.previousCount;
}

std::int32_t GetBuiltMenuItemCount() {
    return g_MenuTables.count;
}

std::int32_t SetMenuHighlight(std::int32_t index) {
    MenuTables& t = g_MenuTables;
    // Comes before the test for -1, so that a call without a new highlight still counts as
    // activity.
    if (MenuBuild().recordsActivity) t.activityTick = plat::GetTickCount();
    const std::int32_t old = t.highlighted;
    if (index == -1) return old;
    if (MenuItem* item = CurrentItem(old)) {
        item->highlighted = 0;
        ShowItem(*item);
    }
    // Stored even when no such entry exists; the item is then simply not lit. Passing the old
    // index again turns it off and on, leaving it highlighted.
    t.highlighted = index;
    if (MenuItem* item = CurrentItem(index)) {
        item->highlighted = 1;
        ShowItem(*item);
    }
    return old;
}

void PlaceMenuItem(std::int32_t index, std::int32_t x, std::int32_t y, std::int32_t z) {
    MenuItem* item = CurrentItem(index);
    if (item == nullptr) return;
    const MenuTables& t = g_MenuTables;
    // The offset is added at placing, so a later SetMenuOffset moves only items placed after it.
    item->x = x + t.offsetX;
    item->y = y + t.offsetY;
    item->z = z + t.offsetZ;
    if (item->frame) SetFramePosition(item->frame, item->x, item->y, item->z);
    if (item->kind == kMenuSlider) PlaceMarker(*item, 0);
}

void SetItemSpin(std::int32_t index) {
    MenuItem* item = CurrentItem(index);
    if (item == nullptr) return;
    item->flags |= kItemSpins;
    // The step is taken from the profile in force now; switching profiles later does not change
    // slots already set.
    if (item->slot >= 0) g_DrawSlots[item->slot].update = MenuBuild().spinStep;
}

void SetMenuOffset(std::int32_t x, std::int32_t y, std::int32_t z) {
    g_MenuTables.offsetX = x;
    g_MenuTables.offsetY = y;
    g_MenuTables.offsetZ = z;
}

void ReleaseMenuItems() {
    // Goes by the owned slots and not by the tables, so a slot named in both is freed once. The
    // offsets and the activity tick survive.
    for (std::size_t slot = 0; slot < s_ownedFrame.size(); ++slot)
        if (s_ownedFrame[slot]) ReleaseSlot(static_cast<std::int32_t>(slot));
    MenuTables& t = g_MenuTables;
    std::fill(std::begin(t.current), std::end(t.current), MenuItem{});
    std::fill(std::begin(t.previous), std::end(t.previous), MenuItem{});
    t.count = 0;
    t.previousCount = 0;
    t.highlighted = 0;
}

std::int32_t GetHighlightedItem() {
    return g_MenuTables.highlighted;
}

std::int32_t GetMenuItemID(std::int32_t index) {
    const MenuItem* item = CurrentItem(index);
    return item ? item->slot : -1;
}

std::int32_t GetPrevItemID(std::int32_t index) {
    const MenuItem* item = PreviousItem(index);
    return item ? item->slot : -1;
}

namespace {

std::int32_t SliderSlot(const MenuItem* item) {
    if (item == nullptr || item->kind != kMenuSlider) {
        DebugPrintf("Warning: attempted to get Slider ID of a non-slider.\n");
        return -1;
    }
    return item->slot;
}

std::int32_t MarkerSlot(const MenuItem* item, std::int32_t dz) {
    if (item == nullptr || item->kind != kMenuSlider) {
        DebugPrintf("Warning: attempted to get Marker ID of a non-slider.\n");
        return -1;
    }
    // Asking for the marker also moves it to the slider's present value, so a changed value shows
    // once the slot is fetched again.
    PlaceMarker(*item, dz);
    return item->markerSlot;
}

bool IsKind(const MenuItem* item, std::int32_t kind) {
    return item != nullptr && item->kind == kind;
}

} // namespace

std::int32_t GetSliderID(std::int32_t index) {
    return SliderSlot(CurrentItem(index));
}

std::int32_t GetMarkerID(std::int32_t index) {
    return MarkerSlot(CurrentItem(index), 0);
}

std::int32_t GetPrevSliderID(std::int32_t index) {
    return SliderSlot(PreviousItem(index));
}

// The previous screen's marker stands 10 units behind its bar.
std::int32_t GetPrevMarkerID(std::int32_t index) {
    return MarkerSlot(PreviousItem(index), 10);
}

// Works on the index given, whichever item is highlighted. The marker does not move until it is
// next fetched or the item is placed.
void SetHighlightedSliderValue(std::int32_t index, std::int32_t value) {
    MenuItem* item = CurrentItem(index);
    if (!IsKind(item, kMenuSlider) || item->value == nullptr) return;
    *item->value = std::clamp(value, kMenuSliderMin, kMenuSliderMax);
}

std::int32_t GetSliderValue(std::int32_t index) {
    const MenuItem* item = CurrentItem(index);
    if (!IsKind(item, kMenuSlider)) {
        DebugPrintf("Tried to find slider value of a non-slider.\n");
        return 0;
    }
    return item->value ? *item->value : 0;
}

bool IsButton(std::int32_t index) {
    return IsKind(CurrentItem(index), kMenuButton);
}

bool IsSlider(std::int32_t index) {
    return IsKind(CurrentItem(index), kMenuSlider);
}

bool IsToggle(std::int32_t index) {
    return IsKind(CurrentItem(index), kMenuToggle);
}

bool IsPrevSlider(std::int32_t index) {
    return IsKind(PreviousItem(index), kMenuSlider);
}

// Worked in 64 bits: a setting far outside its range must not overflow the product.
std::int32_t SliderFromValue(std::int32_t value, std::int32_t low, std::int32_t high) {
    // An empty range would divide by zero.
    if (high == low) return kMenuSliderMin;
    // 75 in the range 0 to 100 gives 75 * 1800 / 100 - 900 = 450. The result is not clamped: 200
    // in the same range gives 2700.
    return static_cast<std::int32_t>(
        (std::int64_t{value} - low) * 1800 / (std::int64_t{high} - low) - 900);
}

std::int32_t ValueFromSlider(std::int32_t position, std::int32_t low, std::int32_t high) {
    // The inverse mapping: position 450 in 0 to 100 gives 100 * 1350 / 1800 = 75. Only the upper
    // end is capped, so position 1000 gives 105 and then 100.
    const std::int64_t v = low + (std::int64_t{high} - low) * (std::int64_t{position} + 900) / 1800;
    return static_cast<std::int32_t>(std::min<std::int64_t>(v, high));
}
