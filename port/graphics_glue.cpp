// Sprite sheets, subtextures and the glyph range over the resource manager; the frame, the
// ordering table and the double primitive buffer; the screen and projection; positional sound.
#include "port/graphics_glue.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/resource.h"
#include "core/resource_manager.h"
#include "core/resource_types.h"
#include "core/subsystem.h"
#include "port/models.h"
#include "port/pad_words.h"
#include "port/port_calls.h"
#include "port/port_format.h"
#include "port/sections.h"

// Turns the game's own numbers and settings into calls on the resource manager, the geometry unit
// and the sound player. A frame runs from BeginFrame, which latches the pad, clears this table and
// opens one half of the primitive buffer, through AllocPrim calls that carve records from that
// half, to EndFrame, which picks the other half. Screen and projection setters keep the frame
// settings and the geometry unit in step. Sound calls at a point or frame work out a left and
// right volume in one shared record and pass it on at once.
OTagCell g_OrderingTable[kOrderingTableSize];
// Here -1 stands for no override; SetSortOverride puts it back when its flag is 0.
std::int32_t g_SortOverride = -1;
std::int32_t g_GlueSetupWord = 0;

namespace {

constexpr std::uint16_t kSheetNumberMask = 0x0FFF;
constexpr std::uint32_t kSheetSetShift = 12;
// 62 slots of 31 variants make 1922 ids, so the highest low half is 1921.
constexpr std::uint32_t kSubTextureIds = kSubTextureSlots * kSubTextureVariants;
constexpr std::int32_t kDefaultProjection = 240;
constexpr std::int32_t kScreenScale = 8192;
constexpr std::int32_t kLoudest = 16300;
constexpr std::int32_t kMarginLeftTop = 30;
constexpr std::int32_t kMarginGrowth = 60;
constexpr std::int32_t kPortalScreenWidth = 320;
constexpr std::int32_t kPortalScreenHeight = 240;

std::uint8_t g_subTextureVariant[kSubTextureSlots] = {};
ResourceId g_subTextureSlotIds[kSubTextureSlots] = {};
PrimitiveBuffers g_buffers;
bool g_tableZeroed = false;
// The one record GetSpriteSheetSize answers with; the next call overwrites it, so a caller that
// needs two sizes must copy the first.
SpriteSheetSize g_sheetSize;
PositionalVolume g_positional;

CResource* Known(ResourceId id) {
    // Testing for the manager here lets the callers ask about a resource before there is a
    // manager.
    return g_pVezRes ? ResourceOf(g_pVezRes->Find(id)) : nullptr;
}

bool KnownAndReferenced(ResourceId id) {
    const CResource* r = Known(id);
    // Being known is not enough: an entry can still be found with no reference left on it.
    return r != nullptr && r->ReferenceCount() > 0;
}

void GetTexture(ResourceId id) {
    if (g_pVezRes) g_pVezRes->Get(id, ResourceType::kTexture, 1);
}

void ReleaseOne(ResourceId id) {
    if (g_pVezRes) g_pVezRes->Release(id);
}

ResourceId SubTextureId(std::int32_t slot, std::int32_t variant) {
    // Slot 2, variant 3 is 2 x 31 + 3 = 65, which gives 0x320041.
    return kSubTextureBase + static_cast<ResourceId>(slot * kSubTextureVariants + variant);
}

// The glyph range recorded by the screen text, as a first id and a count; count 0 when empty.
std::uint32_t GlyphRange(ResourceId& first) {
    const GlyphImages& glyphs = GlyphImageState();
    first = glyphs.first;
    // The bounds are inclusive, so first 10 and last 12 count as 3; a first id of 0 means that
    // nothing was recorded.
    if (glyphs.first == 0 || glyphs.last < glyphs.first) return 0;
    return glyphs.last - glyphs.first + 1;
}

// The allocation starts at the half's start; models stop drawing within the margin of its end
// (at once in a half smaller than the margin).
void StartHalf(std::uint8_t* start) {
    // Sections are only 4-byte aligned; records hold pointers.
    const auto misaligned = reinterpret_cast<std::uintptr_t>(start) % alignof(PrimHeader);
    // With an alignment of 8, a start 4 bytes past a boundary moves up by 4. The half's end is
    // still counted from the unmoved start, so the shift costs room and never runs past the
    // section.
    g_buffers.next = misaligned != 0 ? start + (alignof(PrimHeader) - misaligned) : start;
    g_buffers.halfEnd = start + g_buffers.halfBytes;
    g_buffers.end =
        g_buffers.halfBytes > kPrimEndMargin ? g_buffers.halfEnd - kPrimEndMargin : start;
}

// Whether the buffer's section is one of the current sections memory. Everything the sections
// memory held goes when it is made again (a new game's start after the game modules stopped):
// the kept number then names whatever section was handed out under it since.
bool BufferHeld() {
    return g_buffers.section >= 0 && g_buffers.generation == SectionsGeneration();
}

std::int16_t Clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

bool Fits32(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// The screen scale of a projection distance over a screen side, 0 for a side of 0 (no scale).
// The product is taken in 64 bits: a distance above 262143 overflows 32.
std::int64_t ScreenScale(std::int32_t h, std::int32_t side) {
    // A distance of 240 over a side of 320 gives 8192 x 240 / 320 = 6144.
    return side != 0 ? std::int64_t{kScreenScale} * h / side : 0;
}

} // namespace

// ---- sprite sheets and subtextures ----

ResourceId SpriteSheetResource(std::uint16_t sheet) {
    // Sheet 0x1005 is above 4095, so it is number 5 of set 1 and its id is 0x330001 + 5 =
    // 0x330006.
    const int set = sheet > kSheetNumberMask ? 1 : 0;
    return kSpriteSheetBase[set] + (sheet & kSheetNumberMask);
}

std::uint16_t LoadSpriteSheet(std::int32_t number, std::int32_t set) {
    const auto sheet = static_cast<std::uint16_t>(number | (set << kSheetSetShift));
    const ResourceId id = SpriteSheetResource(sheet);
    // A sheet that already has a reference gets no other, so loading it twice still needs only one
    // UnloadSpriteSheet.
    if (!KnownAndReferenced(id)) GetTexture(id);
    return sheet;
}

void UnloadSpriteSheet(std::uint16_t sheet) {
    const ResourceId id = SpriteSheetResource(sheet);
    if (KnownAndReferenced(id)) ReleaseOne(id);
}

std::int32_t IsSpriteSheetResident(std::uint16_t sheet) {
    return KnownAndReferenced(SpriteSheetResource(sheet)) ? 1 : 0;
}

std::int32_t GetSpriteSheetHandle(std::uint16_t sheet, SpriteSheetHandle& out) {
    const ResourceId id = SpriteSheetResource(sheet);
    // Clears the zero fields too, so nothing the caller left in the handle survives. Sheet 4 has
    // id 0x310005 and splits into low 0x0005 and high 0x0031.
    out = {};
    out.textureLow = static_cast<std::uint16_t>(id & 0xFFFF);
    out.textureHigh = static_cast<std::uint16_t>(id >> 16);
    return IsSpriteSheetResident(sheet);
}

const SpriteSheetSize* GetSpriteSheetSize(std::uint16_t sheet) {
    const ResourceId id = SpriteSheetResource(sheet);
    // Remembered before the load, so that only the reference borrowed for this question is
    // released at the end and a holder's own is left alone.
    const bool held = KnownAndReferenced(id);
    if (!held) GetTexture(id);
    g_sheetSize = {};
    // The type is tested before the cast; an unknown id or a resource of another type answers 0 x
    // 0.
    if (const CResource* r = Known(id); r != nullptr && r->Type() == ResourceType::kTexture) {
        const auto* texture = static_cast<const CTextureResource*>(r);
        g_sheetSize.width = static_cast<std::uint8_t>(texture->Width());
        g_sheetSize.height = static_cast<std::uint8_t>(texture->Height());
    }
    if (!held) ReleaseOne(id);
    return &g_sheetSize;
}

void UnloadSpriteSet(std::int32_t set) {
    if (set == -1) {
        FreeAllReleasedModels();
        return;
    }
    // Keeps any other number from indexing past the two-entry base and count tables.
    if (set != 0 && set != 1) return;
    // One reference goes per sheet and call, so a sheet with several stays resident.
    for (std::int32_t n = 0; n < kSpriteSheetCount[set]; ++n) {
        const ResourceId id = kSpriteSheetBase[set] + static_cast<ResourceId>(n);
        if (KnownAndReferenced(id)) ReleaseOne(id);
    }
}

std::int32_t SetSubTextureVariant(std::int32_t, std::int32_t slot, std::int32_t variant) {
    if (slot < 0 || slot >= kSubTextureSlots || variant < 0 || variant >= kSubTextureVariants) {
        if (cerr) {
            *cerr << "SetSubTextureVariant : slot " << slot << " variant " << variant
                  << " out of range\n";
        }
        return slot;
    }
    // Leaving early here avoids releasing and reloading the very same id.
    if (g_subTextureVariant[slot] == variant) return slot;
    const ResourceId oldId = SubTextureId(slot, g_subTextureVariant[slot]);
    const ResourceId newId = SubTextureId(slot, variant);
    // When the old variant is not known there are no references to move, and only the slot's
    // number changes below.
    if (const CResource* old = Known(oldId)) {
        // Read once before the loop, because each release below would change a count read afresh
        // and cut the transfer short.
        const std::uint32_t references = old->ReferenceCount();
        if (references == 0) {
            if (cdebug) PutHex8Upper(*cdebug << "      : UnLoading SubTex ", oldId) << "\n";
        }
        // The new variant takes over the old one's references one by one.
        for (std::uint32_t n = 0; n < references; ++n) {
            ReleaseOne(oldId);
            GetTexture(newId);
            // Holds the call until the new image has stopped loading, so this function can block
            // its caller for as long as the load takes.
            while (g_pVezRes && g_pVezRes->AnyLoading(&newId, 1)) {
                POLL();
                WaitForPollWork(kPollWaitLookAgainMs);
            }
            if (cdebug) PutHex8Upper(*cdebug << "      : Loading SubTex ", newId) << "\n";
        }
    }
    // Set only after the transfer, so RemapSubTexture goes on answering the old variant while the
    // new one loads.
    g_subTextureVariant[slot] = static_cast<std::uint8_t>(variant);
    return slot;
}

ResourceId RemapSubTexture(ResourceId id) {
    const ResourceId low = id & 0xFFFF;
    // Rejects ids of other groups and low halves past the last slot, which would index beyond the
    // variant table.
    if ((id & 0xFFFF0000) != kSubTextureBase || low >= kSubTextureIds) return id;
    // The division drops the variant the id was made with: 0x320041 has low half 65, so slot 2,
    // and with variant 5 current it becomes 0x320043.
    const auto slot = static_cast<std::int32_t>(low / kSubTextureVariants);
    return SubTextureId(slot, g_subTextureVariant[slot]);
}

std::uint8_t SubTextureVariant(std::int32_t slot) {
    return slot >= 0 && slot < kSubTextureSlots ? g_subTextureVariant[slot] : 0;
}

void ResetSubTextureSlots() {
    for (std::int32_t slot = 0; slot < kSubTextureSlots; ++slot) {
        g_subTextureVariant[slot] = 0;
        // This is variant 1 of each slot, 0x320020 for slot 1, and SetSubTextureVariant does not
        // change it.
        g_subTextureSlotIds[slot] =
            kSubTextureBase + 1 + static_cast<ResourceId>(slot * kSubTextureVariants);
    }
}

const ResourceId* SubTextureSlotIds() {
    return g_subTextureSlotIds;
}

std::int32_t OpenTextureBank(std::int32_t, std::int32_t) {
    return 0;
}
void UseTextureBank() {}
void ResetTextureBanks() {}

// ---- resource checks ----

std::int32_t IsRangeLoading() {
    ResourceId first = 0;
    const std::uint32_t count = GlyphRange(first);
    if (count == 0 || g_pVezRes == nullptr) return 0;
    return g_pVezRes->AnyLoadingRange(first, count) != 0 ? 1 : 0;
}

std::int32_t RefreshResourceRange() {
    ResourceId first = 0;
    const std::uint32_t count = GlyphRange(first);
    if (count == 0) return 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Ids of the range that are not known are passed over, and the answer is 1 even if none
        // was known.
        if (CResource* r = Known(first + i)) r->LoadNow();
    }
    return 1;
}

std::int32_t IsLoadingResources() {
    return AnyModelNodeLoading() || IsRangeLoading() != 0 ? 1 : 0;
}

// ---- frame and buffers ----

const PrimitiveBuffers& PrimBuffers() {
    return g_buffers;
}

void BeginFrame() {
    g_Pad.previous = g_Pad.held;
    // A button pressed and let go between two frames is missing from raw but present in wentDown,
    // so it still counts as held for one frame.
    g_Pad.held = g_Pad.raw | g_Pad.wentDown;
    // Adding wentDown makes a button that was released and pressed again between frames count as a
    // new press, although it was held in the previous frame too.
    g_Pad.pressed = (g_Pad.held & ~g_Pad.previous) | g_Pad.wentDown;
    // Cleared only after both uses above; clearing it sooner would lose short presses.
    g_Pad.wentDown = 0;
    // Done once in a run; later frames rely on ClearOTag alone.
    if (!g_tableZeroed) {
        for (OTagCell& cell : g_OrderingTable)
            cell = nullptr;
        g_tableZeroed = true;
    }
    ClearOTag(g_OrderingTable, kOrderingTableSize);
    g_buffers.fullReported = false;
    // The address is asked for again each frame, so no pointer into the section is carried over
    // from the last one.
    auto* data =
        static_cast<std::uint8_t*>(BufferHeld() ? SectionAddress(g_buffers.section) : nullptr);
    if (data == nullptr) {
        // Null pointers make AllocPrim refuse every request of this frame, while the pad and the
        // ordering table have still been brought up to date.
        g_buffers.next = g_buffers.end = g_buffers.halfEnd = nullptr;
        return;
    }
    std::uint8_t* start = data + (g_buffers.half != 0 ? g_buffers.halfBytes : 0);
    StartHalf(start);
}

std::uint32_t EndFrame() {
    SoundQueue(3);
    MMDefragment();
    ServiceModelCache();
    // Switches between 0 and all ones. It takes effect at the next BeginFrame; until then
    // AllocPrim still hands out space from the half just finished.
    g_buffers.half = ~g_buffers.half;
    return g_buffers.half;
}

void SkipFrame() {
    BeginFrame();
    EndFrame();
}

void AllocPrimitiveBuffers(std::int32_t sectors) {
    if (BufferHeld() || sectors <= 0) return;
    // A section of an earlier sections memory went with it: nothing of it is given back.
    g_buffers = {};
    // Asking for 3 sectors allocates 6 and makes each half 3 x 2 x 1024 = 6144 bytes. A failed
    // allocation leaves the buffer empty, as reset above.
    const std::int32_t section = Allocate(kPrimRecordGrowth * sectors);
    if (section < 0) return;
    auto* data = static_cast<std::uint8_t*>(SectionAddress(section));
    g_buffers.section = section;
    g_buffers.generation = SectionsGeneration();
    g_buffers.halfBytes = static_cast<std::uint32_t>(sectors) * kPrimRecordGrowth * 1024;
    StartHalf(data);
}

void FreePrimitiveBuffers() {
    if (BufferHeld()) DeAllocate(g_buffers.section);
    g_buffers = {};
}

void* AllocPrim(std::uint32_t bytes) {
    // Records hold pointers: every allocation keeps the next one aligned for them.
    const std::uint32_t size = (bytes + 7u) & ~7u;
    // BufferHeld also catches sections memory made again in the middle of a frame, when next would
    // point into memory that is gone. The limit is halfEnd, not end: the margin binds only the
    // models, and other callers may use it. A request for 20 bytes takes 24.
    if (g_buffers.next == nullptr || !BufferHeld() ||
        size > static_cast<std::uint32_t>(g_buffers.halfEnd - g_buffers.next)) {
        if (!g_buffers.fullReported && cerr) {
            *cerr << "AllocPrim : no room for " << bytes << " bytes in the primitive buffer\n";
        }
        g_buffers.fullReported = true;
        return nullptr;
    }
    void* p = g_buffers.next;
    // Nothing is freed singly; the space comes back when BeginFrame starts this half again.
    g_buffers.next += size;
    return p;
}

void GetModelExtent(std::int32_t node, std::int16_t out[2]) {
    for (;;) {
        switch (ModelNodeWaitState(node)) {
        case ModelNodeWait::kReady:
            ModelNodeExtent(node, out);
            return;
        case ModelNodeWait::kNever:
            if (cerr) *cerr << "GetModelExtent : model node " << node << " will not load\n";
            out[0] = out[1] = 0;
            return;
        case ModelNodeWait::kWaiting:
            break;
        }
        // Each waiting turn is a whole frame, which keeps the model cache serviced but also clears
        // the ordering table and restarts the primitive half. Records the caller queued before
        // this call are therefore lost, and pad presses are latched away.
        SkipFrame();
        POLL();
        WaitForPollWork(kPollWaitLookAgainMs);
    }
}

// ---- screen and projection ----

void SetScreenSize(std::int32_t width, std::int32_t height, std::int32_t, std::int32_t) {
    FrameScreen& screen = FrameScreenSettings();
    screen.width = width;
    screen.height = height;
    screen.centreX = width >> 1;
    screen.centreY = height >> 1;
    // The distance stays the same, but its scales depend on the sides just stored and have to be
    // worked out again.
    SetProjectionDistance(screen.projection);
    SetGeomScreenOffset(screen.centreX, screen.centreY);
}

void SetProjectionDistance(std::int32_t h) {
    FrameScreen& screen = FrameScreenSettings();
    const std::int64_t scaleX = ScreenScale(h, screen.width);
    const std::int64_t scaleY = ScreenScale(h, screen.height);
    // Checked before anything is stored, so a refused distance leaves the settings, the scales and
    // the Z table agreeing with each other.
    if (!Fits32(scaleX) || !Fits32(scaleY)) {
        if (cerr) {
            *cerr << "SetProjectionDistance : the distance " << h << " gives no scale on a "
                  << screen.width << " x " << screen.height << " screen\n";
        }
        return;
    }
    screen.projection = h;
    // A side of 0 has no scale, so the earlier value is kept.
    if (screen.width != 0) screen.scaleX = static_cast<std::int32_t>(scaleX);
    if (screen.height != 0) screen.scaleY = static_cast<std::int32_t>(scaleY);
    SetZTableDistance(h);
}

void InitGeometry() {
    FrameScreenSettings().projection = kDefaultProjection;
    InitGeometryUnit();
    // Has to follow InitGeometryUnit, which allocates the table and sets the distance to 1000; the
    // change to 240 is what gets the table built. The screen scales are not set here but by
    // SetScreenSize or SetProjectionDistance.
    SetZTableDistance(kDefaultProjection);
}

void SetFieldOfView(std::int32_t angle) {
    const std::int32_t sine = rsin(angle / 2);
    const std::int32_t cosine = rcos(angle / 2);
    // Tangent of half the angle in 4096ths. For an angle of 1024, a quarter turn, sine and cosine
    // are equal, so it is 4096, and a screen 320 wide gets H = 160 x 4096 / 4096 = 160.
    const std::int32_t tangent = cosine != 0 ? sine * kFixedOne / cosine : 0;
    // Half a screen wider than 524287 overflows 32 bits before the division.
    const std::int64_t h =
        tangent != 0 ? std::int64_t{FrameScreenSettings().width / 2} * kFixedOne / tangent : 0;
    // An angle of 0 ends here, as does one whose half has a cosine of 0, and the earlier
    // projection stays in force.
    if (tangent == 0 || !Fits32(h)) {
        if (cerr) *cerr << "SetFieldOfView : no projection for the angle " << angle << "\n";
        return;
    }
    SetProjectionDistance(static_cast<std::int32_t>(h));
}

void SetAspectRatio(std::int32_t a, std::int32_t b) {
    FrameScreen& screen = FrameScreenSettings();
    // In this order, with its truncations, as the game's factors were computed; in 64 bits, so
    // that a ratio of 128 or more, or a screen wider than 524287, does not overflow.
    const std::int64_t screenRatio =
        screen.height != 0 ? std::int64_t{screen.width} * kFixedOne / screen.height : 0;
    // For 4 : 3 on a 320 x 240 screen both ratios truncate to 5461, so the factor is 5461 x 4096 /
    // 5461 = 4096, which is one. Regrouping the steps would change the truncation.
    const std::int64_t aspect =
        b != 0 && screenRatio != 0 ? std::int64_t{a} * kFixedOne / b * kFixedOne / screenRatio : 0;
    if (b == 0 || screenRatio == 0 || !Fits32(aspect)) {
        if (cerr) *cerr << "SetAspectRatio : no ratio " << a << " : " << b << "\n";
        return;
    }
    screen.aspect = static_cast<std::int32_t>(aspect);
}

void SetSortOverride(std::int32_t entry, std::int32_t flag) {
    g_SortOverride = flag != 0 ? entry : -1;
}

CRect* GetFrameScreenRect(const CoordFrame* frame, BoxSize size, CRect& out) {
    // Works on a copy, so the caller's frame keeps its place; rotation and depth are the same for
    // both corners.
    CoordFrame corner = *frame;
    const LongVector origin = frame->world.translation;
    // The corners in 64 bits: a box near the edge of the 32-bit world reaches past it.
    const std::int64_t halfWidth = size.width / 2;
    const std::int64_t halfHeight = size.height / 2;
    const std::int64_t corners[4] = {origin.x - halfWidth, origin.y - halfHeight,
                                     origin.x + halfWidth, origin.y + halfHeight};
    if (!std::all_of(std::begin(corners), std::end(corners), Fits32)) {
        if (cerr) {
            *cerr << "GetFrameScreenRect : a box of " << size.width << " x " << size.height
                  << " at (" << origin.x << ", " << origin.y << ") has no rectangle\n";
        }
        // The caller always gets a rectangle it can read, here a default one.
        out = CRect();
        return &out;
    }
    ScreenPlace first, second;
    corner.world.translation.x = static_cast<std::int32_t>(corners[0]);
    corner.world.translation.y = static_cast<std::int32_t>(corners[1]);
    ProjectFrameOrigin(first, &corner);
    corner.world.translation.x = static_cast<std::int32_t>(corners[2]);
    corner.world.translation.y = static_cast<std::int32_t>(corners[3]);
    ProjectFrameOrigin(second, &corner);
    out.width = Clamp16(second.x - first.x);
    out.height = Clamp16(second.y - first.y);
    out.x = first.x;
    out.y = first.y;
    return &out;
}

MarginRect& MakeMarginRect(MarginRect& out, const std::uint16_t* portalTable, std::int16_t index,
                           ScreenXY a, ScreenXY b) {
    const std::int32_t left = std::min(a.x, b.x);
    const std::int32_t top = std::min(a.y, b.y);
    // Corners (20, 100) and (80, 60) give x = 0, y = 30, width 60 + 60 = 120 and height 40 + 60 =
    // 100. Margin cut off at the left or top is not taken from the width or height.
    const std::int32_t x = std::max(0, left - kMarginLeftTop);
    const std::int32_t y = std::max(0, top - kMarginLeftTop);
    const std::int32_t width = std::abs(a.x - b.x) + kMarginGrowth;
    const std::int32_t height = std::abs(a.y - b.y) + kMarginGrowth;
    // With a table given, the index must lie inside it, as it is not checked.
    out.portal = portalTable != nullptr ? portalTable[index] : 0;
    out.index = index;
    out.x = Clamp16(x);
    out.y = Clamp16(y);
    // The limit is measured from x, so corners that both lie right of 350 give a width below 0.
    out.width = Clamp16(std::min(width, kPortalScreenWidth - x));
    out.height = Clamp16(std::min(height, kPortalScreenHeight - y));
    return out;
}

// ---- positional sound ----

PositionalVolume& PositionalSound() {
    return g_positional;
}

void CalcPositionalVolume(std::int32_t volume, const LongVector& p) {
    PositionalVolume& out = g_positional;
    const std::int32_t angle = ratan2(p.x, p.z);
    // The squared distance in 64 bits: a far sound must not wrap round to a near one.
    const std::uint64_t squared = static_cast<std::uint64_t>(std::int64_t{p.x} * p.x) +
                                  static_cast<std::uint64_t>(std::int64_t{p.z} * p.z);
    // The refined root: the table estimate alone lies a little short, which would leave a
    // sound at the hearing distance faintly audible.
    const std::int32_t distance =
        squared > 0xFFFFFFFFu ? kHearingDistance : IntSqrt(static_cast<std::uint32_t>(squared));
    const std::int32_t margin = kHearingDistance - distance;
    if (margin <= 0) {
        out.left = out.right = 0;
        return;
    }
    // Volume falls off linearly: at distance 1500 the factor is 1500 x 16384 / 3000 = 8192, so a
    // volume of 4096 becomes 8192. At distance 0 it would be 16384, which the cap lowers to 16300.
    const std::int64_t scaled = (std::int64_t{volume} * ((margin << 14) / kHearingDistance)) >> 12;
    const auto v = static_cast<std::int32_t>(std::min<std::int64_t>(scaled, kLoudest));
    const std::int32_t c = rcos(angle);
    const std::int32_t s = rsin(angle);
    std::int32_t left, right;
    // Both sides get the size of the cosine and one also gets that of the sine, so neither share
    // is negative.
    if (s > 0) {
        right = std::abs(c);
        left = std::abs(c) + s;
    } else {
        right = std::abs(c) - s;
        left = std::abs(c);
    }
    // Dividing by the sum splits v between the sides: straight ahead both shares are 4096, d is
    // 8192, and a v of 8192 gives 4096 each.
    std::int32_t d = std::abs(left) + std::abs(right);
    // Behind the camera the cosine is negative, so this enlarges the divisor. Directly behind, d
    // grows from 8192 to 12288 and the same v gives 2730 a side.
    if (out.rearAttenuation == 0 && c < 0) d -= c;
    out.left = static_cast<std::int32_t>(std::int64_t{left} * v / d);
    out.right = static_cast<std::int32_t>(std::int64_t{right} * v / d);
}

std::int32_t PlaySampleAtPoint(ResourceId bank, std::int32_t index, std::int32_t volume,
                               const LongVector& position, std::int32_t, std::int32_t loop) {
    // Must run before the play call, which reads the shared record it fills.
    CalcPositionalVolume(volume, position);
    return Play_Sample(bank, index, -1, g_positional.left, g_positional.right, loop);
}

std::int32_t PlaySampleAtFrame(ResourceId bank, std::int32_t index, std::int32_t volume,
                               const CoordFrame* frame, std::int32_t unused, std::int32_t loop) {
    return PlaySampleAtPoint(bank, index, volume, frame->world.translation, unused, loop);
}

void UpdateSampleAtPoint(ResourceId bank, std::int32_t packed, std::int32_t volume,
                         const LongVector& position) {
    // Tested before unpacking, since -1 would otherwise come apart as index 255 on channel -1. A
    // packed value of 0x0305 is index 5 on channel 3.
    if (packed == -1) return;
    CalcPositionalVolume(volume, position);
    ChangeSampleVolume(bank, packed & 0xFF, packed >> 8, g_positional.left, g_positional.right, 0);
}

void UpdateSampleAtFrame(ResourceId bank, std::int32_t packed, std::int32_t volume,
                         const CoordFrame* frame) {
    UpdateSampleAtPoint(bank, packed, volume, frame->world.translation);
}

// ---- calls that do nothing here ----

void WaitDrawDone() {}
// The callback is neither kept nor called, so no work may depend on it.
void SetDrawCallback(void (*)()) {}
void ResetDrawBuffers() {}
void SetSoundEnvelope(std::int32_t) {}
void NoVisibilityCallback() {}
std::int32_t ZeroCallback() {
    return 0;
}
