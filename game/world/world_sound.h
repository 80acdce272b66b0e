// The world's sound: the bank of 46 samples the game processor installs, one-shot effects at the
// effect volume, each deck's looping ambient beds at the ambience volume, and the positional
// emitters (fixed per station deck, and up to ten placed by scripts) that play while the player
// is near them and follow the camera.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

// The bank: 46 consecutive samples from its first id, and the emitter data beside them.
constexpr ResourceId kSampleBankFirst = 0x470001;
constexpr std::int32_t kSampleBankCount = 46;
constexpr ResourceId kEmitterDataId = 0x47002F;

// The emitter data: per station deck 0..12 a 4-byte entry {u8 emitter count, u8 not read, u16
// offset of the deck's list from the data's start}, then the lists of 12-byte emitters.
constexpr std::int32_t kEmitterDecks = 13;
constexpr std::uint32_t kEmitterDeckEntrySize = 4;
constexpr std::uint32_t kEmitterSize = 12;
namespace EmitterField {
constexpr std::uint32_t kX = 0;
constexpr std::uint32_t kY = 2;
constexpr std::uint32_t kSample = 4;  // the bank index is this + 12
constexpr std::uint32_t kVolume = 6;  // 0..4096 before the effect volume
constexpr std::uint32_t kChannel = 8; // the playing channel, 0 while silent
constexpr std::uint32_t kPitch = 10;  // the pitch note
} // namespace EmitterField
constexpr std::int32_t kEmitterSampleBase = 12;
// An emitter starts within this many units of the player on both axes, and stops at it.
constexpr std::int32_t kEmitterReach = 3000;
// The height the emitters sound from.
constexpr std::int32_t kEmitterHeight = 700;

// An emitter as the data holds it; the scripts' emitters keep the same fields in memory.
struct SoundEmitter {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t sample = 0;
    std::int16_t volume = 0;
    std::int16_t channel = 0;
    std::int16_t pitch = 0;
};

constexpr std::int32_t kDynamicEmitterLimit = 10;
constexpr std::int16_t kDynamicEmitterVolume = 400;
struct DynamicEmitters {
    SoundEmitter emitters[kDynamicEmitterLimit];
    std::int32_t count = 0;
};
extern DynamicEmitters g_DynamicEmitters;

// The installed bank: its first id (0 while none is installed), and per station deck whether its
// emitter list lies inside the data (a list that does not is left silent).
struct SoundBank {
    ResourceId first = 0;
    bool deckListValid[kEmitterDecks] = {};
};
const SoundBank& WorldSoundBank();

// The ambience is on (the beds play): 1, else 0.
extern std::int32_t g_AmbiencePlaying;
// The volumes (0..4096) the world's sounds are scaled by.
extern std::int32_t g_EffectVolume;
extern std::int32_t g_AmbienceVolume;

// Takes the effect and ambience volumes from a configuration record; without one (the game was
// started without the front end) from the player's sound settings.
void SetWorldVolumes(const std::uint8_t* record);

// With a sound device: makes the emitter data known, installs the 46 samples and waits until the
// last is ready. A bank that does not come within a bounded wait is given up with a line on cerr
// and counts as not installed: every sound operation then does nothing.
void InstallSampleBank();
// Removes the installed bank and its emitter data; the ambience stops and the scripts'
// emitters go with the world.
void RemoveSampleBank();

// Plays a sample of the bank once (samples 23, 24 and 36 loop) at volume x effect volume >> 11;
// the channel (0 without a bank, and 0 for a loop the driver refused).
std::int32_t PlaySoundEffect(std::int32_t sample, std::int32_t volume);
// The same at the given pitch, never looping.
std::int32_t PlaySamplePitched(std::int32_t sample, std::int32_t volume, std::int32_t pitch);
// Stops a sample played on a channel above 0.
void StopSoundEffect(std::int32_t sample, std::int32_t channel);

// Starts the deck's beds (once; a second start while on does nothing) and the hand-held device's
// sound again; stops them, every playing emitter of the deck and every script emitter.
void StartAmbience();
void StopAmbience();

// Places a script emitter: 0, or the count (10) when ten are placed and it is refused.
std::int32_t AddSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y);
// Takes away the script emitter of that sample and place (stopping it), the last taking its place.
void RemoveSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y);

// Each frame: the emitters near the player start or follow the camera, those far stop.
void UpdateAmbience();
