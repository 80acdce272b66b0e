// The world's sample bank, effects, ambient beds and positional emitters over the port layer's
// sample calls. The emitter data is read and written in place, field by field through bounds-
// checked little-endian accessors, while LockSoundData holds it.
#include "world/world_sound.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/output_stream.h"
#include "crew/character.h"
#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "port/graphics_glue.h"
#include "port/port_calls.h"
#include "shell/game_config.h"
#include "shell/main_loop.h"
#include "shell/shell_settings.h"
#include "sound/sound_selector.h"
#include "world/world_driver.h"
#include "world/devices.h"

DynamicEmitters g_DynamicEmitters;
std::int32_t g_AmbiencePlaying = 0;
std::int32_t g_EffectVolume = 0;
std::int32_t g_AmbienceVolume = 0;

namespace {

SoundBank g_bank;
// The channels the beds play on.
std::int32_t g_bedChannels[2] = {0, 0};

constexpr std::int32_t kLastSample = kSampleBankCount - 1;
constexpr std::int32_t kVolumeTop = 4096;
// The samples that loop when played as an effect: the hand-held devices' running sounds.
constexpr std::int32_t kLoopingEffects[] = {23, 24, 36};
// The beds: two on a station deck, one on a maze deck (decks 13..15 the one, 16 the other).
constexpr std::int32_t kStationBeds[2] = {1, 2};
constexpr std::int32_t kMazeBed = 34;
constexpr std::int32_t kLastMazeBed = 35;
constexpr std::int32_t kLastMazeDeck = 16;
// How many POLLs the install waits for the bank before it gives up.
constexpr std::int32_t kBankWaitPolls = 600;

// The emitter data while it is held: its bytes and their length. Every read outside gives 0
// and every write outside is dropped.
struct EmitterData {
    std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;

    bool Holds(std::uint32_t at, std::uint32_t n) const {
        return bytes != nullptr && at <= size && size - at >= n;
    }
    std::uint16_t U16(std::uint32_t at) const {
        if (!Holds(at, 2)) return 0;
        return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    std::uint8_t U8(std::uint32_t at) const { return Holds(at, 1) ? bytes[at] : 0; }
    void Put16(std::uint32_t at, std::int16_t value) {
        if (!Holds(at, 2)) return;
        const auto v = static_cast<std::uint16_t>(value);
        bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // The deck's list: where it starts and how many emitters it holds.
    std::uint32_t ListStart(std::int32_t deck) const {
        return U16(static_cast<std::uint32_t>(deck) * kEmitterDeckEntrySize + 2);
    }
    std::uint32_t ListCount(std::int32_t deck) const {
        return U8(static_cast<std::uint32_t>(deck) * kEmitterDeckEntrySize);
    }
    SoundEmitter Read(std::uint32_t at) const {
        SoundEmitter e;
        e.x = static_cast<std::int16_t>(U16(at + EmitterField::kX));
        e.y = static_cast<std::int16_t>(U16(at + EmitterField::kY));
        e.sample = static_cast<std::int16_t>(U16(at + EmitterField::kSample));
        e.volume = static_cast<std::int16_t>(U16(at + EmitterField::kVolume));
        e.channel = static_cast<std::int16_t>(U16(at + EmitterField::kChannel));
        e.pitch = static_cast<std::int16_t>(U16(at + EmitterField::kPitch));
        return e;
    }
};

// Holds the emitter data for a scope; no bytes when it cannot be had.
class HeldEmitterData {
public:
    HeldEmitterData() {
        void* p = LockSoundData(kEmitterDataId);
        if (p == nullptr) return;
        m_held = true;
        data.bytes = static_cast<std::uint8_t*>(p);
        data.size = SoundDataSize(kEmitterDataId);
    }
    ~HeldEmitterData() {
        if (m_held) UnlockSoundData(kEmitterDataId);
    }
    HeldEmitterData(const HeldEmitterData&) = delete;
    HeldEmitterData& operator=(const HeldEmitterData&) = delete;

    EmitterData data;

private:
    bool m_held = false;
};

bool BankInstalled() {
    return g_bank.first != 0;
}

// A product of volumes, kept in range: a script may ask for any volume.
std::int32_t Scaled(std::int32_t volume, std::int32_t by, int shift) {
    const std::int64_t v = (std::int64_t{volume} * by) >> shift;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Waits, calling POLL (and the sound queue), until the test holds; false after the bound.
template <typename Test> bool WaitForBank(Test ready, bool queue, const char* what) {
    for (std::int32_t polls = 0; !ready(); ++polls) {
        if (polls == kBankWaitPolls) {
            if (cerr) {
                *cerr << "InstallSampleBank : " << what << " did not come within " << polls
                      << " polls: the world plays no sound\n";
            }
            return false;
        }
        if (queue) SoundQueue(3);
        PumpGameMessages();
    }
    return true;
}

// Checks every station deck's list against the data once after loading: a list that runs past
// the data is left silent. The run-time channel words start silent.
void ValidateEmitterData() {
    HeldEmitterData held;
    EmitterData& d = held.data;
    if (d.bytes == nullptr) {
        if (cerr) *cerr << "InstallSampleBank : no emitter data: no deck has sound emitters\n";
        return;
    }
    for (std::int32_t deck = 0; deck < kEmitterDecks; ++deck) {
        const std::uint32_t entry = static_cast<std::uint32_t>(deck) * kEmitterDeckEntrySize;
        const std::uint32_t start = d.ListStart(deck);
        const std::uint32_t count = d.ListCount(deck);
        if (!d.Holds(entry, kEmitterDeckEntrySize) || !d.Holds(start, count * kEmitterSize)) {
            if (cerr) {
                *cerr << "InstallSampleBank : deck " << deck << "'s " << count
                      << " sound emitters at " << start << " lie outside the " << d.size
                      << " bytes of the emitter data: the deck has none\n";
            }
            continue;
        }
        g_bank.deckListValid[deck] = true;
        for (std::uint32_t e = 0; e < count; ++e)
            d.Put16(start + e * kEmitterSize + EmitterField::kChannel, 0);
    }
}

// The channel of a looping start, or 0 when the driver refused it. The driver queues a refused
// loop to start later on its own, with a channel the world never learns and so never stops; the
// world starts it again itself (an emitter the next frame, the beds at the ambience's next
// start), so the queued copy is taken back at once and a refusal leaves nothing behind.
std::int32_t LoopStarted(std::int32_t index, std::int32_t channel) {
    if (channel > 0) return channel;
    SoundRemoveQueued(g_bank.first + static_cast<ResourceId>(index));
    return 0;
}

// Stops an emitter's sample; when the bank index is refused, by the emitter's own index.
void StopEmitterSample(const SoundEmitter& e) {
    if (Stop_Sample(g_bank.first, e.sample + kEmitterSampleBase, e.channel, 0) == 0)
        Stop_Sample(g_bank.first, e.sample, e.channel, 0);
}

// The emitter's position in camera space: the view transform applied to (x, 700, y).
LongVector ViewPoint(const SoundEmitter& e) {
    const CoordFrame* view = RootFrame();
    const LongVector world{e.x, kEmitterHeight, e.y};
    LongVector turned;
    ApplyMatrix(view->world.rotation, world, turned);
    return {turned.x + view->world.translation.x, turned.y + view->world.translation.y,
            turned.z + view->world.translation.z};
}

// One frame of an emitter: stopped out of reach; in reach, panned while it plays, else started.
// Answers its channel afterwards (0: silent).
std::int16_t StepEmitter(SoundEmitter e, const Position& player) {
    const std::int32_t dx = std::abs(std::int32_t{player.x} - e.x);
    const std::int32_t dy = std::abs(std::int32_t{player.y} - e.y);
    if (dx >= kEmitterReach || dy >= kEmitterReach) {
        if (e.channel != 0) StopEmitterSample(e);
        return 0;
    }
    const LongVector at = ViewPoint(e);
    const std::int32_t volume = Scaled(e.volume, g_EffectVolume, 12);
    const std::int32_t index = e.sample + kEmitterSampleBase;
    const std::int32_t packed = std::int32_t{e.channel} << 8 | index;
    if (e.channel != 0) {
        UpdateSampleAtPoint(g_bank.first, packed, volume, at);
        return e.channel;
    }
    const std::int32_t pitch =
        RelNote2Pitch(static_cast<std::int32_t>(g_bank.first), packed, e.pitch);
    const std::int32_t channel =
        LoopStarted(index, PlaySampleAtPoint(g_bank.first, index, volume, at, pitch, 1));
    return static_cast<std::int16_t>(channel);
}

// Stops every playing script emitter, and the deck's own when it is a station deck.
void StopEmitters(std::int32_t deck) {
    for (std::int32_t i = 0; i < g_DynamicEmitters.count; ++i) {
        SoundEmitter& e = g_DynamicEmitters.emitters[i];
        if (e.channel != 0) StopEmitterSample(e);
        e.channel = 0;
    }
    if (deck < 0 || deck >= kEmitterDecks || !g_bank.deckListValid[deck]) return;
    HeldEmitterData held;
    EmitterData& d = held.data;
    const std::uint32_t start = d.ListStart(deck);
    for (std::uint32_t k = 0; k < d.ListCount(deck); ++k) {
        const std::uint32_t at = start + k * kEmitterSize;
        const SoundEmitter e = d.Read(at);
        if (e.channel == 0) continue;
        StopEmitterSample(e);
        d.Put16(at + EmitterField::kChannel, 0);
    }
}

// The beds of a deck: two samples on a station deck, one on a maze deck; none off the decks.
std::int32_t DeckBeds(std::int32_t deck, std::int32_t beds[2]) {
    if (deck < 0 || deck > kLastMazeDeck) return 0;
    if (deck < kEmitterDecks) {
        beds[0] = kStationBeds[0];
        beds[1] = kStationBeds[1];
        return 2;
    }
    beds[0] = deck == kLastMazeDeck ? kLastMazeBed : kMazeBed;
    return 1;
}

} // namespace

const SoundBank& WorldSoundBank() {
    return g_bank;
}

void SetWorldVolumes(const std::uint8_t* record) {
    if (record != nullptr) {
        const GameConfig config = ReadGameConfig(record);
        g_AmbienceVolume = config.ambienceVolume;
        g_EffectVolume = config.effectsVolume;
        return;
    }
    g_AmbienceVolume = SliderToValue(g_VolumeEnv, 0, kVolumeTop);
    g_EffectVolume = SliderToValue(g_VolumeSFX, 0, kVolumeTop);
}

void InstallSampleBank() {
    // A new world starts silent, whatever the last one left.
    g_bank = SoundBank();
    g_AmbiencePlaying = 0;
    if (!PortSoundAvailable()) return;
    LoadDataResource(kEmitterDataId);
    // The samples' reads are waited for themselves, however long the file thread takes, so
    // that a start polls the same number of times on every machine; the bounded wait only
    // gives up on a last sample that nothing reads.
    const bool ready =
        WaitForBank([] { return SamplePointer() != 0; }, false, "the sample data") &&
        Install_Samples(kSampleBankFirst, 0, kSampleBankCount) != 0 &&
        (WaitForSampleReads(kSampleBankFirst, kSampleBankCount), true) &&
        WaitForBank([] { return IsSampleReady(kSampleBankFirst + kLastSample) != 0; }, true,
                    "the bank's last sample");
    if (!ready) {
        UnInstall_Samples(kSampleBankFirst, 0, kSampleBankCount);
        UnloadDataResource(kEmitterDataId);
        return;
    }
    g_bank.first = kSampleBankFirst;
    ValidateEmitterData();
}

void RemoveSampleBank() {
    // The ambience and the scripts' emitters belong to the world that goes: the next game's
    // scripts place their own.
    g_AmbiencePlaying = 0;
    g_DynamicEmitters = DynamicEmitters();
    if (!PortSoundAvailable()) return;
    if (!BankInstalled()) {
        // The scene plays its doors and arrivals on the bank even when it never came: the
        // driver queues such a request until its sample loads, which may be long after, in
        // the front end or another game. The world's sounds, queued or playing, end with it.
        SoundReset();
        return;
    }
    UnInstall_Samples(g_bank.first, 0, kSampleBankCount);
    UnloadDataResource(kEmitterDataId);
    g_bank = SoundBank();
    g_bedChannels[0] = g_bedChannels[1] = 0;
}

std::int32_t PlaySoundEffect(std::int32_t sample, std::int32_t volume) {
    if (!BankInstalled()) return 0;
    const bool loop = std::find(std::begin(kLoopingEffects), std::end(kLoopingEffects), sample) !=
                      std::end(kLoopingEffects);
    const std::int32_t v = Scaled(volume, g_EffectVolume, 11);
    const std::int32_t pitch = RelNote2Pitch(static_cast<std::int32_t>(g_bank.first), sample, 0);
    const std::int32_t channel = Play_Sample(g_bank.first, sample, pitch, v, v, loop ? 1 : 0);
    return loop ? LoopStarted(sample, channel) : channel;
}

std::int32_t PlaySamplePitched(std::int32_t sample, std::int32_t volume, std::int32_t pitch) {
    if (!BankInstalled()) return 0;
    const std::int32_t v = Scaled(volume, g_EffectVolume, 11);
    return Play_Sample(g_bank.first, sample, pitch, v, v, 0);
}

void StopSoundEffect(std::int32_t sample, std::int32_t channel) {
    if (!BankInstalled() || channel <= 0) return;
    Stop_Sample(g_bank.first, sample, channel, 0);
}

void StartAmbience() {
    if (g_AmbiencePlaying) return;
    g_AmbiencePlaying = 1;
    RestartDeviceSounds();
    if (!BankInstalled()) return;
    std::int32_t beds[2] = {0, 0};
    const std::int32_t n = DeckBeds(g_CurrentDeck, beds);
    const std::int32_t volume = Scaled(g_CurrentDeck * 200 + 400, g_AmbienceVolume, 12);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t pitch =
            RelNote2Pitch(static_cast<std::int32_t>(g_bank.first), beds[i], 0);
        g_bedChannels[i] =
            LoopStarted(beds[i], Play_Sample(g_bank.first, beds[i], pitch, volume, volume, 1));
    }
}

void StopAmbience() {
    if (!g_AmbiencePlaying) return;
    // The flag says what the world asked for last, bank or none (a start turns it on without
    // one too): a stop always turns it off, so that the next start is a start again.
    g_AmbiencePlaying = 0;
    if (!BankInstalled()) return;
    StopDeviceSounds();
    std::int32_t beds[2] = {0, 0};
    const std::int32_t n = DeckBeds(g_CurrentDeck, beds);
    for (std::int32_t i = 0; i < n; ++i) {
        if (g_bedChannels[i] > 0) Stop_Sample(g_bank.first, beds[i], g_bedChannels[i], 0);
        g_bedChannels[i] = 0;
    }
    StopEmitters(g_CurrentDeck);
}

std::int32_t AddSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y) {
    if (g_DynamicEmitters.count >= kDynamicEmitterLimit) return g_DynamicEmitters.count;
    SoundEmitter& e = g_DynamicEmitters.emitters[g_DynamicEmitters.count++];
    e = SoundEmitter();
    e.x = static_cast<std::int16_t>(x);
    e.y = static_cast<std::int16_t>(y);
    e.sample = static_cast<std::int16_t>(sample);
    e.volume = kDynamicEmitterVolume;
    return 0;
}

void RemoveSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y) {
    DynamicEmitters& d = g_DynamicEmitters;
    for (std::int32_t i = 0; i < d.count; ++i) {
        SoundEmitter& e = d.emitters[i];
        if (e.sample != sample || e.x != x || e.y != y) continue;
        if (e.channel != 0 && BankInstalled()) StopEmitterSample(e);
        e = d.emitters[d.count - 1];
        d.emitters[--d.count] = SoundEmitter();
        return;
    }
}

void UpdateAmbience() {
    if (!BankInstalled() || !g_AmbiencePlaying || g_CurrentDeck < 0 ||
        g_CurrentDeck >= kEmitterDecks || g_PlayerCharacter == nullptr)
        return;
    HeldEmitterData held;
    EmitterData& d = held.data;
    const Position player = g_PlayerCharacter->position;
    if (g_bank.deckListValid[g_CurrentDeck]) {
        const std::uint32_t start = d.ListStart(g_CurrentDeck);
        for (std::uint32_t k = 0; k < d.ListCount(g_CurrentDeck); ++k) {
            const std::uint32_t at = start + k * kEmitterSize;
            d.Put16(at + EmitterField::kChannel, StepEmitter(d.Read(at), player));
        }
    }
    for (std::int32_t i = 0; i < g_DynamicEmitters.count; ++i) {
        SoundEmitter& e = g_DynamicEmitters.emitters[i];
        e.channel = StepEmitter(e, player);
    }
}
