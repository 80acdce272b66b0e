// Stand-ins for world calls and flags the shell already uses: each records that it was used and
// does nothing else, until the world's own module replaces it.
#include "world/world_pending.h"

#include <cstddef>
#include <vector>

#include "graphics/screen_surface.h"
#include "port/graphics_glue.h"
#include "port/pad_state.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/world_driver.h"
#include "world/world_pending_record.h"
#include "world/world_state.h"

namespace world_pending {
std::int32_t g_StopAmbienceCalls = 0;
std::int32_t g_StartAmbienceCalls = 0;
} // namespace world_pending

std::int32_t g_AmbiencePlaying = 0;

// Stand-ins until the game sound module plays the ambience itself.
void StopAmbience() {
    ++world_pending::g_StopAmbienceCalls;
    g_AmbiencePlaying = 0;
}

void StartAmbience() {
    ++world_pending::g_StartAmbienceCalls;
    g_AmbiencePlaying = 1;
}

namespace world_pending {
std::int32_t g_PitchedSampleCalls = 0;
std::int32_t g_LastPitchedSample = -1;
std::int32_t g_LastPitchedVolume = 0;
std::int32_t g_LastPitchedPitch = 0;
} // namespace world_pending

// Stand-in until the game sound plays the world's samples: the sample is only recorded.
void PlaySamplePitched(std::int32_t sample, std::int32_t volume, std::int32_t pitch) {
    ++world_pending::g_PitchedSampleCalls;
    world_pending::g_LastPitchedSample = sample;
    world_pending::g_LastPitchedVolume = volume;
    world_pending::g_LastPitchedPitch = pitch;
}

namespace world_pending {
ScriptWorldCall g_LastScriptWorldCall;
std::int32_t g_ScriptWorldCalls = 0;
namespace {
void Record(const char* what, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0) {
    g_LastScriptWorldCall = {what, a, b, c};
    ++g_ScriptWorldCalls;
}
} // namespace
} // namespace world_pending

// Stand-ins until the game sound plays effects and keeps emitters. An effect answers its
// channel: one more than the last, never 0.
namespace world_pending {
std::int32_t g_LastSoundChannel = 0;
std::vector<SoundCall> g_SoundCalls;
namespace {
// The running game plays effects for as long as it runs: only the latest calls are kept, in a
// record that is given its room once, so that it does not grow the heap as the game goes on.
constexpr std::size_t kSoundCallsKept = 64;
void RecordSoundCall(const SoundCall& call) {
    if (g_SoundCalls.capacity() < kSoundCallsKept) g_SoundCalls.reserve(kSoundCallsKept);
    if (g_SoundCalls.size() >= kSoundCallsKept) g_SoundCalls.erase(g_SoundCalls.begin());
    g_SoundCalls.push_back(call);
}
} // namespace
} // namespace world_pending

std::int32_t PlaySoundEffect(std::int32_t sample, std::int32_t volume) {
    world_pending::Record("PlaySoundEffect", sample, volume);
    const std::int32_t channel = ++world_pending::g_LastSoundChannel;
    world_pending::RecordSoundCall({true, sample, channel});
    return channel;
}

// Stand-in until the world sound stops a playing sample (game/world/world_sound.h replaces it).
void StopSoundEffect(std::int32_t sample, std::int32_t channel) {
    world_pending::RecordSoundCall({false, sample, channel});
}

void AddSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y) {
    world_pending::Record("AddSoundEmitter", sample, x, y);
}

void RemoveSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y) {
    world_pending::Record("RemoveSoundEmitter", sample, x, y);
}

namespace world_pending {
std::vector<std::int32_t> g_PlacedJobs;
std::vector<std::int32_t> g_RemovedJobs;
} // namespace world_pending

// Stand-ins until the job output puts the machines' job items on their rooms' floors: the
// jobs are only recorded.
void PlaceJobItem(std::int32_t job) {
    world_pending::g_PlacedJobs.push_back(job);
}

void RemoveJobItem(std::int32_t job) {
    world_pending::g_RemovedJobs.push_back(job);
}

// Stand-in until the overlay sprites draw a sheet (game/world/overlay_sprites.h replaces it): the
// sheet's whole picture with its top left at (x, y).
void DrawSprite(std::uint16_t sheet, std::int32_t x, std::int32_t y, OTagCell* entry) {
    PrimPolyFT4* q = SpriteQuad(sheet);
    const SpriteSheetSize* size = GetSpriteSheetSize(sheet);
    if (q == nullptr || size == nullptr) return;
    const std::int32_t w = size->width == 0 ? 256 : size->width;
    const std::int32_t h = size->height == 0 ? 256 : size->height;
    const auto left = static_cast<std::int16_t>(x), right = static_cast<std::int16_t>(x + w);
    const auto top = static_cast<std::int16_t>(y), bottom = static_cast<std::int16_t>(y + h);
    q->x0 = left, q->y0 = top, q->x1 = right, q->y1 = top;
    q->x2 = left, q->y2 = bottom, q->x3 = right, q->y3 = bottom;
    AddPrim(entry, q);
}

// Stand-in until the overlay sprites build their quads: the sheet's whole picture as a plain,
// semi-transparent textured quad whose corners the caller places.
PrimPolyFT4* SpriteQuad(std::uint16_t sheet) {
    SpriteSheetHandle handle;
    if (!GetSpriteSheetHandle(sheet, handle)) return nullptr;
    const SpriteSheetSize* size = GetSpriteSheetSize(sheet);
    auto* q = static_cast<PrimPolyFT4*>(AllocPrim(sizeof(PrimPolyFT4)));
    if (q == nullptr || size == nullptr) return nullptr;
    InitPolyFT4(q);
    SetPlainTexture(q, 1);
    SetSemiTrans(q, 1);
    SetPrimTextureFlag(&q->head, 0);
    q->head.r = q->head.g = q->head.b = 128;
    const auto right = static_cast<std::uint8_t>((size->width == 0 ? 256 : size->width) - 1);
    const auto bottom = static_cast<std::uint8_t>((size->height == 0 ? 256 : size->height) - 1);
    q->u0 = 0;
    q->v0 = 0;
    q->u1 = right;
    q->v1 = 0;
    q->u2 = 0;
    q->v2 = bottom;
    q->u3 = right;
    q->v3 = bottom;
    q->textureLow = handle.textureLow;
    q->textureHigh = handle.textureHigh;
    return q;
}
