// The effect table with the colour effects (fades, white-outs, flashes, brightening, darkening
// and the red pulse), the timers, the per-frame update, the deck's loading and arrival state and
// the effects' section of the saved game.
#include "world/screen_effects.h"

#include <algorithm>
#include <cstdint>

#include "graphics/screen_surface.h"
#include "port/graphics_glue.h"
#include "world/effect_functions.h"
#include "world/game_clock.h"
#include "world/player_motion.h"
#include "world/save_stream.h"
#include "world/world_pending.h"
#include "world/world_sound.h"

ScreenEffectState g_Effects;
TintColour g_BrightenColour;
TintColour g_DarkenColour;
std::int32_t g_WhiteScreen = 0;
std::int32_t g_FullBlack = 0;
std::int32_t g_DeckLoading = 0;
std::int32_t g_DeckLoadingFrames = 0;
std::int32_t g_DeckArrival = 0;
std::int32_t g_ArrivalCountdown = 0;

namespace effects {

namespace {

constexpr std::int32_t kFadeStep = 16;
constexpr std::int32_t kFullLevel = 256;
constexpr std::int32_t kFlashStep = 8;
constexpr std::int32_t kFlashSample = 37;
constexpr std::int32_t kAlarmSample = 11;
constexpr std::int32_t kEffectVolume = 2000;
constexpr std::int32_t kBrightenStep = 8;
constexpr std::int32_t kBrightenTop = 48;
constexpr std::int32_t kGloom = 90;
constexpr std::int32_t kAlarmEvery = 32;
constexpr std::int32_t kWipeStart = 170;
constexpr std::int32_t kWipeStep = 10;
constexpr std::int32_t kLongTimer = 2720;
constexpr std::int32_t kTimerWipeEnd = 32;
constexpr std::int32_t kArrivalFrames = 50;

ScreenEffectState& E() {
    return g_Effects;
}

std::uint32_t Runs() {
    return 1;
}

// Effect 2: darker each frame until the screen stays black.
std::uint32_t StartFadeOut() {
    E().fadeLevel = 0;
    return 1;
}

std::uint32_t FadeOutFrame() {
    E().fadeLevel += kFadeStep;
    if (E().fadeLevel >= kFullLevel) {
        E().blackScreen = 1;
        return 0;
    }
    Darken(E().fadeLevel);
    return 1;
}

// Effect 3: out of the black screen; without one it fades a white screen instead.
std::uint32_t StartFadeIn() {
    if (E().blackScreen == 0) {
        StartEffect(20);
        return 0;
    }
    E().blackScreen = 0;
    g_WhiteScreen = 0;
    E().fadeLevel = kFullLevel;
    return 1;
}

std::uint32_t FadeInFrame() {
    E().fadeLevel -= kFadeStep;
    if (E().fadeLevel <= 0) return 0;
    Darken(E().fadeLevel);
    return 1;
}

// Effects 4 and 5: timers that scripts and devices start and wait for.
std::uint32_t StartLongTimer() {
    E().wipeSize = kWipeStart;
    E().spinCounter = 0;
    E().timer = kLongTimer;
    E().wipeActive = 1;
    E().wipeMode = kTimerWipe;
    return 1;
}

std::uint32_t LongTimerFrame() {
    const std::int32_t before = E().timer;
    --E().timer;
    E().wipeSize = before / 32;
    if (E().wipeSize >= kTimerWipeEnd) return 1;
    E().wipeActive = 0;
    return 0;
}

std::uint32_t StartShortTimer() {
    E().wipeSize = kWipeStart;
    E().spinCounter = 0;
    E().wipeActive = 1;
    E().wipeMode = kTimerWipe;
    StopEffect(4);
    return 1;
}

std::uint32_t ShortTimerFrame() {
    E().wipeSize -= kWipeStep;
    if (E().wipeSize > 0) return 1;
    E().wipeActive = 0;
    return 0;
}

// Effects 6 and 7: the scene's lighting counter, up or down.
std::uint32_t RaiseLighting() {
    ++E().sceneLighting;
    return 0;
}

std::uint32_t LowerLighting() {
    --E().sceneLighting;
    return 0;
}

std::uint32_t Nothing() {
    return 0;
}

// Effect 9: a bright flash with its sound.
std::uint32_t StartFlash() {
    E().flashLevel = kFullLevel;
    PlaySoundEffect(kFlashSample, kEffectVolume);
    return 1;
}

std::uint32_t FlashFrame() {
    E().flashLevel -= kFlashStep;
    if (E().flashLevel <= 0) return 0;
    Brighten(E().flashLevel);
    return 1;
}

// Effects 12 and 13: a brightening that holds, and its way back (which also stops the jitter).
std::uint32_t StartBrighten() {
    E().brightenLevel = 0;
    return 1;
}

std::uint32_t BrightenFrame() {
    if (E().brightenLevel < kBrightenTop) E().brightenLevel += kBrightenStep;
    Brighten(E().brightenLevel);
    return 1;
}

std::uint32_t StartUnbrighten() {
    StopEffect(12);
    StopEffect(ScreenEffect::kJitter);
    return 1;
}

std::uint32_t UnbrightenFrame() {
    E().brightenLevel -= kBrightenStep;
    if (E().brightenLevel <= 0) return 0;
    Brighten(E().brightenLevel);
    // The frame that brightened by the last step is the effect's last.
    return E().brightenLevel > kBrightenStep ? 1 : 0;
}

// Effects 17 and 18: a gloom that holds, and its end.
std::uint32_t GloomFrame() {
    Darken(kGloom);
    return 1;
}

std::uint32_t EndGloom() {
    StopEffect(17);
    return 0;
}

// Effects 19 and 20: a white-out to the white screen, and out of it.
std::uint32_t StartWhiteOut() {
    E().whiteLevel = 0;
    return 1;
}

std::uint32_t WhiteOutFrame() {
    E().whiteLevel += kFadeStep;
    if (E().whiteLevel >= kFullLevel) {
        g_WhiteScreen = 1;
        return 0;
    }
    Brighten(E().whiteLevel);
    return 1;
}

std::uint32_t StartWhiteIn() {
    g_WhiteScreen = 0;
    E().whiteLevel = kFullLevel - 1;
    return 1;
}

std::uint32_t WhiteInFrame() {
    if (E().whiteLevel <= 0) return 0;
    Brighten(E().whiteLevel);
    E().whiteLevel -= kFadeStep;
    return 1;
}

// Effects 21 to 23: an alarm that pulses red with its sound every 32 frames, its end, and the
// pulse itself.
std::uint32_t AlarmFrame() {
    if (g_GameFrameCounter % kAlarmEvery == 0) {
        StartEffect(23);
        PlaySoundEffect(kAlarmSample, kEffectVolume);
    }
    return 1;
}

std::uint32_t EndAlarm() {
    StopEffect(21);
    return 0;
}

std::uint32_t StartRedPulse() {
    E().redLevel = kFullLevel;
    return 1;
}

std::uint32_t RedPulseFrame() {
    E().redLevel -= kFadeStep;
    if (E().redLevel <= 0) return 0;
    BrightenRGB(E().redLevel, 0, 0);
    return 1;
}

struct EffectEntry {
    EffectFunction start;
    EffectFunction frame;
};

// Effect 11 has neither function: starting it leaves it idle.
const EffectEntry kEffectTable[kEffectCount] = {
    {StartSpinOut, SpinOutFrame},       // 0
    {StartSpinIn, SpinInFrame},         // 1
    {StartFadeOut, FadeOutFrame},       // 2
    {StartFadeIn, FadeInFrame},         // 3
    {StartLongTimer, LongTimerFrame},   // 4
    {StartShortTimer, ShortTimerFrame}, // 5
    {RaiseLighting, nullptr},           // 6
    {LowerLighting, nullptr},           // 7
    {Nothing, nullptr},                 // 8
    {StartFlash, FlashFrame},           // 9
    {StartShake, ShakeFrame},           // 10
    {nullptr, nullptr},                 // 11
    {StartBrighten, BrightenFrame},     // 12
    {StartUnbrighten, UnbrightenFrame}, // 13
    {StartJitter, JitterFrame},         // 14
    {StartSway, SwayFrame},             // 15
    {StartCollapse, CollapseFrame},     // 16
    {Runs, GloomFrame},                 // 17
    {EndGloom, nullptr},                // 18
    {StartWhiteOut, WhiteOutFrame},     // 19
    {StartWhiteIn, WhiteInFrame},       // 20
    {Runs, AlarmFrame},                 // 21
    {EndAlarm, nullptr},                // 22
    {StartRedPulse, RedPulseFrame},     // 23
    {StartForcedStep, ForcedStepFrame}, // 24
    {StartHeadTilt, HeadTiltFrame},     // 25
};

bool IsEffect(std::int32_t effect) {
    return effect >= 0 && effect < kEffectCount;
}

std::uint8_t Raise(std::uint8_t value, std::int32_t by) {
    return static_cast<std::uint8_t>(std::clamp(value + by, 0, 255));
}

} // namespace

} // namespace effects

void BrightenRGB(std::int32_t r, std::int32_t g, std::int32_t b) {
    g_BrightenColour = {effects::Raise(g_BrightenColour.r, r),
                        effects::Raise(g_BrightenColour.g, g),
                        effects::Raise(g_BrightenColour.b, b)};
}

void Brighten(std::int32_t value) {
    BrightenRGB(value, value, value);
}

void DarkenRGB(std::int32_t r, std::int32_t g, std::int32_t b) {
    g_DarkenColour = {effects::Raise(g_DarkenColour.r, r), effects::Raise(g_DarkenColour.g, g),
                      effects::Raise(g_DarkenColour.b, b)};
}

void Darken(std::int32_t value) {
    DarkenRGB(value, value, value);
}

std::uint32_t StartEffect(std::int32_t effect) {
    if (!effects::IsEffect(effect)) return 0;
    std::uint32_t& state = g_Effects.state[effect];
    const effects::EffectFunction start = effects::kEffectTable[effect].start;
    if (state == 0 && start != nullptr) state = start();
    return state;
}

std::int32_t IsEffectIdle(std::int32_t effect) {
    if (!effects::IsEffect(effect)) return 1;
    return g_Effects.state[effect] == 0 ? 1 : 0;
}

void StopEffect(std::int32_t effect) {
    if (effects::IsEffect(effect)) g_Effects.state[effect] = 0;
}

void UpdateEffects() {
    g_BrightenColour = {};
    g_DarkenColour = {};
    for (std::int32_t n = 0; n < kEffectCount; ++n) {
        const effects::EffectFunction frame = effects::kEffectTable[n].frame;
        if (g_Effects.state[n] != 0 && frame != nullptr) g_Effects.state[n] = frame();
    }
    if (g_DeckLoading) ++g_DeckLoadingFrames;
    if (g_DeckArrival) --g_ArrivalCountdown;
    if (g_Effects.blackScreen) Darken(255);
}

void ResetEffectStates() {
    std::fill(std::begin(g_Effects.state), std::end(g_Effects.state), 0u);
    g_FullBlack = 1;
}

// A new game shows the station at once. The full black that a new game sets would otherwise
// hold the black screen until a script fades it in, and a game without an opening fade (the blank
// scripts' routines, a story that has none) would stay black for good.
void InitEffects() {
    LoadSpriteSheet(215, 0);
    LoadSpriteSheet(216, 0);
    g_Effects.blackScreen = 0;
}

void BeginDeckLoading() {
    g_DeckLoading = 1;
    // The white flashes build up over the last picture.
    ScreenClearFlag = 0;
    g_DeckLoadingFrames = 0;
}

void EndDeckLoading() {
    g_DeckLoading = 0;
    ScreenClearFlag = 1;
}

void StartDeckArrival() {
    g_DeckArrival = 1;
    g_ArrivalCountdown = std::min(g_DeckLoadingFrames, effects::kArrivalFrames);
}

void EndDeckArrival() {
    g_DeckArrival = 0;
}

// Section 6: the effects' state bytes, the switches and the counters that a running effect
// needs to go on, 64 bytes in all. The sway angle keeps only its low byte.
void SaveScreenEffects() {
    SaveStream& s = g_SaveStream;
    const ScreenEffectState& e = g_Effects;
    for (std::uint32_t state : e.state)
        s.WriteU8(static_cast<std::uint8_t>(state));
    s.WriteU16(0);
    s.WriteU8(static_cast<std::uint8_t>(e.wipeActive));
    s.WriteU8(static_cast<std::uint8_t>(e.blackScreen));
    s.WriteU8(static_cast<std::uint8_t>(g_WhiteScreen));
    s.WriteU8(static_cast<std::uint8_t>(e.wipeMode));
    for (std::int32_t word :
         {e.spareWord, e.wipeSize, e.spinCounter, e.fadeLevel, e.whiteLevel, e.timer})
        s.WriteU16(static_cast<std::uint16_t>(word));
    s.WriteU8(static_cast<std::uint8_t>(e.swayAngle));
    s.WriteU8(static_cast<std::uint8_t>(e.sceneLighting));
    s.WriteU16(static_cast<std::uint16_t>(e.tiltRate));
    s.WriteU32(static_cast<std::uint32_t>(e.swayBaseX));
    s.WriteU32(static_cast<std::uint32_t>(e.swayBaseY));
    s.WriteU8(static_cast<std::uint8_t>(e.forcedCounter));
    s.WriteU8(static_cast<std::uint8_t>(g_PlayerMotion.forcedMotion));
    s.WriteU16(static_cast<std::uint16_t>(e.tiltAxisZ));
    s.WriteU16(static_cast<std::uint16_t>(e.tiltAngle));
    s.WriteU16(0);
}

bool LoadScreenEffects() {
    SaveStream& s = g_SaveStream;
    ScreenEffectState& e = g_Effects;
    const auto word = [&s]() {
        return static_cast<std::int32_t>(static_cast<std::int16_t>(s.ReadU16()));
    };
    for (std::uint32_t& state : e.state)
        state = s.ReadU8();
    s.ReadU16();
    e.wipeActive = s.ReadU8();
    e.blackScreen = s.ReadU8();
    g_WhiteScreen = s.ReadU8();
    e.wipeMode = s.ReadU8();
    for (std::int32_t* field :
         {&e.spareWord, &e.wipeSize, &e.spinCounter, &e.fadeLevel, &e.whiteLevel, &e.timer})
        *field = word();
    e.swayAngle = s.ReadU8();
    e.sceneLighting = s.ReadU8();
    e.tiltRate = word();
    e.swayBaseX = static_cast<std::int32_t>(s.ReadU32());
    e.swayBaseY = static_cast<std::int32_t>(s.ReadU32());
    e.forcedCounter = s.ReadU8();
    g_PlayerMotion.forcedMotion = s.ReadU8();
    e.tiltAxisZ = word();
    e.tiltAngle = word();
    s.ReadU16();
    // Only the axis's z is kept: every tilt turns about a diagonal whose x is 2896.
    if (e.tiltAxisZ != 0) e.tiltAxisX = 2896;
    return !s.Failed();
}
