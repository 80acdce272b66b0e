// The layer between the game and the graphics library that the console calls do not cover:
// sprite sheets and subtextures by game number, the glyph range checks, the frame's begin and
// end with the pad latch, the ordering table and the double primitive buffer, the screen and
// projection set-up, positional sound, and the console calls that do nothing here.
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "core/resource_id.h"
#include "port/coord_frame.h"
#include "port/geometry_unit.h"
#include "port/prim_records.h"

// ---- sprite sheets and subtextures ----

// A sheet id is number | set << 12; an id above 4095 is of set 1.
constexpr ResourceId kSpriteSheetBase[2] = {0x310001, 0x330001};
constexpr std::int32_t kSpriteSheetCount[2] = {280, 58};

constexpr ResourceId kSubTextureBase = 0x320000;
constexpr std::int32_t kSubTextureSlots = 62;
constexpr std::int32_t kSubTextureVariants = 31;

// What textured records need of a sheet: the two halves of its resource id.
struct SpriteSheetHandle {
    std::uint16_t zero0 = 0;
    std::uint16_t zero1 = 0;
    std::uint16_t textureLow = 0;
    std::uint8_t zero2 = 0;
    std::uint8_t zero3 = 0;
    std::uint16_t textureHigh = 0;
};

// A sheet's size as one byte each (the console's sprite-size record).
struct SpriteSheetSize {
    std::uint16_t zero0 = 0;
    std::uint16_t zero1 = 0;
    std::uint16_t zero2 = 0;
    std::uint8_t zero3[4] = {};
    std::uint8_t width = 0;
    std::uint8_t height = 0;
};

ResourceId SpriteSheetResource(std::uint16_t sheet);
// Makes the sheet resident with one reference unless it already has one; answers its id.
std::uint16_t LoadSpriteSheet(std::int32_t number, std::int32_t set);
// Releases one reference of a referenced sheet.
void UnloadSpriteSheet(std::uint16_t sheet);
std::int32_t IsSpriteSheetResident(std::uint16_t sheet);
// Fills the handle whether or not the sheet is resident; answers IsSpriteSheetResident.
std::int32_t GetSpriteSheetHandle(std::uint16_t sheet, SpriteSheetHandle& out);
// The sheet's size, loading it for the question when it has no reference. The record is
// shared by every call.
const SpriteSheetSize* GetSpriteSheetSize(std::uint16_t sheet);
// Releases one reference of every referenced sheet of set 0 or 1; -1 frees every released
// model of the model cache instead.
void UnloadSpriteSet(std::int32_t set);

// Makes the variant current for the slot: the new variant takes over the old one's references.
// A slot outside 0..61 or a variant outside 0..30 is refused with a line on cerr. Answers the
// slot.
std::int32_t SetSubTextureVariant(std::int32_t bank, std::int32_t slot, std::int32_t variant);
// A subtexture id (0x320000 with low half at most 1921) as the current variant of its slot;
// any other id as it is.
ResourceId RemapSubTexture(ResourceId id);
std::uint8_t SubTextureVariant(std::int32_t slot);
// At game start: variant 0 current in every slot (no reference changes hands) and the slots'
// id table filled with 0x320001 + 31 x slot.
void ResetSubTextureSlots();
// The slots' id table (kSubTextureSlots entries); nothing draws through it.
const ResourceId* SubTextureSlotIds();

// The set-up word, 2 once the game's modules have started.
extern std::int32_t g_GlueSetupWord;

std::int32_t OpenTextureBank(std::int32_t bank, std::int32_t variant);
void UseTextureBank();
void ResetTextureBanks();

// ---- resource checks ----

// Over the glyph range the screen text records: 1 when a known glyph image is still loading.
std::int32_t IsRangeLoading();
// Loads every known glyph image of the range again; 0 for an empty range, else 1.
std::int32_t RefreshResourceRange();
// 1 while a model node or the glyph range is still loading.
std::int32_t IsLoadingResources();

// ---- frame and buffers ----

// The game's ordering table.
extern OTagCell g_OrderingTable[kOrderingTableSize];

// The records of this platform are at most twice the console's size, so the primitive buffer
// is twice the size asked for: n asked gives a section of 2n sectors in two halves of 2n KB,
// and models stop drawing when less than twice the console's 16 KB of a half is left.
constexpr std::int32_t kPrimRecordGrowth = 2;
constexpr std::uint32_t kPrimEndMargin = kPrimRecordGrowth * 16384;

struct PrimitiveBuffers {
    std::int32_t section = -1;
    // The sections memory the section was taken from (SectionsGeneration): once that memory is
    // gone, the number may name another holder's section, and the buffer is no longer held.
    std::uint32_t generation = 0;
    std::uint32_t halfBytes = 0;
    std::uint32_t half = 0; // 0 or all ones
    std::uint8_t* next = nullptr;
    std::uint8_t* end = nullptr; // where models stop drawing
    std::uint8_t* halfEnd = nullptr;
    bool fullReported = false;
};
const PrimitiveBuffers& PrimBuffers();

// Latches the pad, clears the ordering table and starts the current half.
void BeginFrame();
// Lets the sound, the sections and the model cache run; flips the half and answers it.
std::uint32_t EndFrame();
void SkipFrame();
// Takes the buffer's section unless one of the current sections memory is held already.
void AllocPrimitiveBuffers(std::int32_t sectors);
// Gives the section back; a section of an earlier sections memory is only forgotten.
void FreePrimitiveBuffers();
// The next bytes of the current half, or null (with one line on cerr a frame) when they do not
// fit in it. Callers, game code included, must skip their primitive on null.
void* AllocPrim(std::uint32_t bytes);
// Runs empty frames until the model node is ready and writes its extent; a node that can never
// become ready gives 0, 0 and a line on cerr.
void GetModelExtent(std::int32_t node, std::int16_t out[2]);

// ---- screen and projection ----

void SetScreenSize(std::int32_t width, std::int32_t height, std::int32_t unused0 = 0,
                   std::int32_t unused1 = 0);
void SetProjectionDistance(std::int32_t h);
void InitGeometry();
// H from the field of view (4096 to the turn); an angle whose half has no tangent is refused
// with a line on cerr.
void SetFieldOfView(std::int32_t angle);
// The vertical aspect factor from the ratio a : b; a zero ratio is refused with a line on cerr.
void SetAspectRatio(std::int32_t a, std::int32_t b);
void SetSortOverride(std::int32_t entry, std::int32_t flag);
extern std::int32_t g_SortOverride;

// A box's width and height in the frame's units.
struct BoxSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
// The screen rectangle {width, height, x, y} of a box of the given size at the frame's origin.
CRect* GetFrameScreenRect(const CoordFrame* frame, BoxSize size, CRect& out);

// A screen rectangle of the portal walk with its margin.
struct MarginRect {
    std::uint16_t portal = 0; // the portal table's entry
    std::int16_t index = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
};
// The rectangle spanned by a and b, grown by 30 on the left and top (not below 0) and by 60 in
// width and height (not beyond the screen's 320 x 240).
MarginRect& MakeMarginRect(MarginRect& out, const std::uint16_t* portalTable, std::int16_t index,
                           ScreenXY a, ScreenXY b);

// ---- positional sound ----

constexpr std::int32_t kHearingDistance = 3000;

struct PositionalVolume {
    std::int32_t left = 0;
    std::int32_t right = 0;
    // Set by the game configuration; 0 makes sounds behind the camera quieter.
    std::int32_t rearAttenuation = 0;
};
PositionalVolume& PositionalSound();

// Left and right volumes of a sound at a camera-space position (x and z are used).
void CalcPositionalVolume(std::int32_t volume, const LongVector& position);
std::int32_t PlaySampleAtFrame(ResourceId bank, std::int32_t index, std::int32_t volume,
                               const CoordFrame* frame, std::int32_t unused, std::int32_t loop);
std::int32_t PlaySampleAtPoint(ResourceId bank, std::int32_t index, std::int32_t volume,
                               const LongVector& position, std::int32_t unused, std::int32_t loop);
// packed = sample index | channel << 8; -1 changes nothing.
void UpdateSampleAtFrame(ResourceId bank, std::int32_t packed, std::int32_t volume,
                         const CoordFrame* frame);
void UpdateSampleAtPoint(ResourceId bank, std::int32_t packed, std::int32_t volume,
                         const LongVector& position);

// ---- calls that do nothing here ----

void WaitDrawDone();
void SetDrawCallback(void (*callback)());
void ResetDrawBuffers();
void SetSoundEnvelope(std::int32_t value);
void NoVisibilityCallback();
std::int32_t ZeroCallback();
