// The configuration record, its defaults, its writer and reader, and the game's copy.
#include "shell/game_config.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/resource.h"
#include "port/scratch_area.h"
#include "shell/shell_settings.h"

// Carries the settings between three forms: the front end's sliders, the byte record in the
// scratch area and the game's variables. WriteConfigRecord turns sliders into values in the
// scratch record, and TakeFrontEndSettings copies that record, applies it and clears its magic. On
// the way back ReturnSettingsToFrontEnd restores the copy, from which ReadConfigRecord can set the
// sliders again. The magic guards each taking of a record, so one without it changes nothing.
std::int32_t g_KeyLayout = 0;
std::uint16_t g_ControlCodes[kControlCodeCount] = {};
std::int32_t g_RearSound = 1;
std::int32_t g_TuningSliders[kTuningCount] = {};
std::int32_t g_LoadMarker = 0;

std::int32_t g_DiseaseSpread = 0;
std::int32_t g_PlayerRespect = 0;
// This and the next two start at the values of the first three tuning defaults, which hold until a
// record is applied.
std::int32_t g_MachineDecay = 100;
std::int32_t g_MachineSkillBase = 3;
std::int32_t g_MachineSkillEffect = 3;
std::int32_t g_RearSoundFlag = 0;
std::int32_t g_SpeechBubbleConfirm = 0;
std::int32_t g_GameLoadFlags = 0;
std::int32_t g_UseSavedSettings = 1;
std::uint8_t g_GameConfigCopy[kGameConfigSize] = {};

namespace {

constexpr int kSliderHalf = 900;
constexpr int kSliderSpan = 1800;

struct Range {
    std::int32_t lo;
    std::int32_t hi;
};
constexpr Range kVolumeRange{0, 4096};
constexpr Range kFilmVolumeRange{0, 32767};
constexpr Range kDifficultyRange{0, 128};
// In tuning order. Each hi must differ from its lo, because ValueToSlider divides by the
// difference.
constexpr Range kTuningRanges[kTuningCount] = {{0, 10000}, {0, 7},          {0, 10}, {0, 10},
                                               {0, 10},    {10000, 100000}, {0, 100}};
// Values, not slider positions; each must lie in its range above. The 10000 at index 5 is the
// bottom of its range and gives slider -900.
constexpr std::int32_t kTuningDefaults[kTuningCount] = {100, 3, 3, 0, 0, 10000, 3};

// Stored byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of p.
void PutLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Word 227 is byte 908 of the area.
std::uint8_t* ScratchRecord() {
    return ScratchBytes() + kGameConfigWord * 4;
}

bool HasMagic(const std::uint8_t* record) {
    return ReadLE32(record) == kGameConfigMagic;
}

std::int32_t ToSlider(std::int32_t value, Range r) {
    return ValueToSlider(value, r.lo, r.hi);
}

std::int32_t ToValue(std::int32_t slider, Range r) {
    return SliderToValue(slider, r.lo, r.hi);
}

} // namespace

// Needs kGameConfigSize readable bytes and does not look at the magic, which is left to the
// callers. The 21 control codes fill bytes 6 to 47, the eight settings 52 to 83, the tuning values
// 84 to 111 and the load marker 112 to 115.
GameConfig ReadGameConfig(const std::uint8_t* bytes) {
    GameConfig c{};
    c.magic = ReadLE32(bytes);
    c.keyLayout = ReadLE16(bytes + 4);
    for (int i = 0; i < kControlCodeCount; ++i)
        c.controlCodes[i] = ReadLE16(bytes + 6 + 2 * i);
    c.unused = ReadLE32(bytes + 48);
    // The order of this list is the stored order; it must stay the same as the list in
    // WriteGameConfig, or settings would change places.
    std::int32_t* const fields[] = {&c.ambienceVolume, &c.effectsVolume, &c.filmVolume,
                                    &c.rearSound,      &c.speechConfirm, &c.shipSimulator,
                                    &c.diseaseSpread,  &c.playerRespect};
    int offset = 52;
    for (std::int32_t* field : fields) {
        *field = static_cast<std::int32_t>(ReadLE32(bytes + offset));
        offset += 4;
    }
    for (std::int32_t& t : c.tuning) {
        t = static_cast<std::int32_t>(ReadLE32(bytes + offset));
        offset += 4;
    }
    c.loadMarker = static_cast<std::int32_t>(ReadLE32(bytes + offset));
    return c;
}

void WriteGameConfig(const GameConfig& c, std::uint8_t* bytes) {
    PutLE32(bytes, c.magic);
    PutLE16(bytes + 4, c.keyLayout);
    for (int i = 0; i < kControlCodeCount; ++i)
        PutLE16(bytes + 6 + 2 * i, c.controlCodes[i]);
    PutLE32(bytes + 48, c.unused);
    const std::int32_t fields[] = {c.ambienceVolume, c.effectsVolume, c.filmVolume,
                                   c.rearSound,      c.speechConfirm, c.shipSimulator,
                                   c.diseaseSpread,  c.playerRespect};
    int offset = 52;
    for (std::int32_t field : fields) {
        PutLE32(bytes + offset, static_cast<std::uint32_t>(field));
        offset += 4;
    }
    for (std::int32_t t : c.tuning) {
        PutLE32(bytes + offset, static_cast<std::uint32_t>(t));
        offset += 4;
    }
    PutLE32(bytes + offset, static_cast<std::uint32_t>(c.loadMarker));
}

// v = lo + (hi - lo) * (s + 900) / 1800, truncating, then no more than hi. Worked in 64 bits
// so that a slider out of its range cannot overflow.
std::int32_t SliderToValue(std::int32_t slider, std::int32_t lo, std::int32_t hi) {
    // Slider 0 in the range 0..128 gives 900 * 128 / 1800 = 64; slider 900 gives hi itself.
    const std::int64_t v =
        lo + (std::int64_t{hi} - lo) * (std::int64_t{slider} + kSliderHalf) / kSliderSpan;
    return static_cast<std::int32_t>(std::min<std::int64_t>(v, hi));
}

// s = (v - lo) * 1800 / (hi - lo) - 900, truncating. A value from a damaged record could lie
// far outside its range; the slider it gives is kept within the sliders' own range.
std::int32_t ValueToSlider(std::int32_t value, std::int32_t lo, std::int32_t hi) {
    // Value 100 in 0..10000 gives 18 - 900 = -882. Value 20000 in the same range would give 2700,
    // and is held at 900.
    const std::int64_t s =
        (std::int64_t{value} - lo) * kSliderSpan / (std::int64_t{hi} - lo) - kSliderHalf;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(s, -kSliderHalf, kSliderHalf));
}

void SetConfigDefaults() {
    // Volumes already set by the player or by an earlier call are kept, whereas the tuning sliders
    // below are reset at every call.
    if (!g_ConfigLoaded) {
        g_VolumeEnv = ToSlider(4096, kVolumeRange);
        g_VolumeSFX = ToSlider(4096, kVolumeRange);
        g_VolumeXA = ToSlider(32767, kFilmVolumeRange);
    }
    g_ConfigLoaded = 1;
    for (int i = 0; i < kTuningCount; ++i)
        g_TuningSliders[i] = ToSlider(kTuningDefaults[i], kTuningRanges[i]);
}

std::uint8_t* WriteConfigRecord() {
    std::uint8_t* const record = ScratchRecord();
    // The record is read before it is written, so that the key layout, the control codes and the
    // unused word, which are not set below, keep what the scratch area holds.
    GameConfig c = ReadGameConfig(record);
    c.magic = kGameConfigMagic;
    c.ambienceVolume = ToValue(g_VolumeEnv, kVolumeRange);
    c.effectsVolume = ToValue(g_VolumeSFX, kVolumeRange);
    c.filmVolume = ToValue(g_VolumeXA, kFilmVolumeRange);
    // The two flags go in as they are; only slider settings are mapped to values.
    c.rearSound = g_RearSound;
    c.speechConfirm = g_SpeechConfirm;
    c.shipSimulator = ToValue(g_DiffSim, kDifficultyRange);
    c.diseaseSpread = ToValue(g_DiffDisease, kDifficultyRange);
    c.playerRespect = ToValue(g_DiffRespect, kDifficultyRange);
    for (int i = 0; i < kTuningCount; ++i)
        c.tuning[i] = ToValue(g_TuningSliders[i], kTuningRanges[i]);
    c.loadMarker = g_LoadMarker;
    WriteGameConfig(c, record);
    return record;
}

// The reverse of the mapping in WriteConfigRecord. Volumes, difficulties and tuning come back as
// slider positions, each through the same range it was written with.
void ReadConfigRecord(const std::uint8_t* record) {
    if (!HasMagic(record)) return;
    const GameConfig c = ReadGameConfig(record);
    g_KeyLayout = c.keyLayout;
    std::copy(std::begin(c.controlCodes), std::end(c.controlCodes), g_ControlCodes);
    g_VolumeEnv = ToSlider(c.ambienceVolume, kVolumeRange);
    g_VolumeSFX = ToSlider(c.effectsVolume, kVolumeRange);
    g_VolumeXA = ToSlider(c.filmVolume, kFilmVolumeRange);
    g_DiffSim = ToSlider(c.shipSimulator, kDifficultyRange);
    g_DiffDisease = ToSlider(c.diseaseSpread, kDifficultyRange);
    g_DiffRespect = ToSlider(c.playerRespect, kDifficultyRange);
    g_RearSound = c.rearSound;
    g_SpeechConfirm = c.speechConfirm;
    for (int i = 0; i < kTuningCount; ++i)
        g_TuningSliders[i] = ToSlider(c.tuning[i], kTuningRanges[i]);
}

const std::uint8_t* TakeFrontEndSettings() {
    std::uint8_t* const record = ScratchRecord();
    if (!HasMagic(record)) return nullptr;
    // Copied before the magic is cleared, so the game's copy keeps its magic and can still be
    // applied or handed back.
    std::memcpy(g_GameConfigCopy, record, kGameConfigSize);
    ApplySettings(g_GameConfigCopy);
    // The magic is the record's first word. The other fields stay in place for the caller, but the
    // returned record no longer passes HasMagic.
    g_ScratchWords[kGameConfigWord] = 0;
    return record;
}

void ApplySettings(const std::uint8_t* record) {
    if (!HasMagic(record)) return;
    const GameConfig c = ReadGameConfig(record);
    g_DiseaseSpread = c.diseaseSpread;
    g_PlayerRespect = c.playerRespect;
    // The game works with the record's values directly, with no slider mapping. Only the first
    // three tuning values are taken here.
    g_MachineDecay = c.tuning[0];
    g_MachineSkillBase = c.tuning[1];
    g_MachineSkillEffect = c.tuning[2];
    g_RearSoundFlag = c.rearSound;
    g_SpeechBubbleConfirm = c.speechConfirm;
    if (g_GameLoadFlags & 2) g_UseSavedSettings = 0;
}

void ReturnSettingsToFrontEnd() {
    // The marker is the word just before the record. The record brings its own magic from the
    // copy; if no settings were ever taken the copy is all zero, and ReadConfigRecord will ignore
    // it.
    g_ScratchWords[kWayBackWord] = kGameConfigMagic;
    std::memcpy(ScratchRecord(), g_GameConfigCopy, kGameConfigSize);
}
