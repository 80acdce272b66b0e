// The configuration record: the 116-byte record in which the front end hands its settings to
// the game through the scratch area, the game's own copy of it (the first section of a saved
// game), and the slider mapping of the front end's option screens.
#pragma once

#include <cstdint>

constexpr std::uint32_t kGameConfigMagic = 0x3ADE5CA2;
constexpr int kGameConfigSize = 116;
constexpr int kControlCodeCount = 21;
constexpr int kTuningCount = 7;
// The record sits at words 227 to 255 of the scratch area; word 226 is the way-back marker.
constexpr int kGameConfigWord = 227;
constexpr int kWayBackWord = 226;

// The record, field by field; its stored form is little-endian, read and written through
// ReadGameConfig and WriteGameConfig.
struct GameConfig {
    std::uint32_t magic;
    std::uint16_t keyLayout;
    std::uint16_t controlCodes[kControlCodeCount];
    std::uint32_t unused;
    std::int32_t ambienceVolume;
    std::int32_t effectsVolume;
    std::int32_t filmVolume;
    std::int32_t rearSound;
    std::int32_t speechConfirm;
    std::int32_t shipSimulator;
    std::int32_t diseaseSpread;
    std::int32_t playerRespect;
    std::int32_t tuning[kTuningCount]; // machine decay, skill base, skill effect, values 4 to 7
    std::int32_t loadMarker;
};
static_assert(sizeof(GameConfig) == kGameConfigSize);

GameConfig ReadGameConfig(const std::uint8_t* bytes);
void WriteGameConfig(const GameConfig& config, std::uint8_t* bytes);

// The slider mapping: option sliders run from -900 to 900 over a value range lo..hi.
std::int32_t SliderToValue(std::int32_t slider, std::int32_t lo, std::int32_t hi);
std::int32_t ValueToSlider(std::int32_t value, std::int32_t lo, std::int32_t hi);

// The front end's settings that only the record carries (the volume, difficulty and flag
// settings are the player's settings of shell_settings.h).
extern std::int32_t g_KeyLayout;
extern std::uint16_t g_ControlCodes[kControlCodeCount];
extern std::int32_t g_RearSound;
extern std::int32_t g_TuningSliders[kTuningCount];
extern std::int32_t g_LoadMarker;

// The game's variables the record sets.
extern std::int32_t g_DiseaseSpread;
extern std::int32_t g_PlayerRespect;
extern std::int32_t g_MachineDecay;
extern std::int32_t g_MachineSkillBase;
extern std::int32_t g_MachineSkillEffect;
extern std::int32_t g_RearSoundFlag;
extern std::int32_t g_SpeechBubbleConfirm;
// Bit 1 (value 2): the game was loaded from a saved game.
extern std::int32_t g_GameLoadFlags;
// While set, loading a saved game takes the settings stored in it.
extern std::int32_t g_UseSavedSettings;
// The game's copy of the record.
extern std::uint8_t g_GameConfigCopy[kGameConfigSize];

// Puts the sliders at their defaults (the volumes only while Config was not loaded) and marks
// the volumes as set.
void SetConfigDefaults();
// Writes the magic and the settings into the scratch record; returns the record.
std::uint8_t* WriteConfigRecord();
// Takes the settings from a record whose magic is right.
void ReadConfigRecord(const std::uint8_t* record);
// Copies a front end's record into the game's copy and applies it, clearing the magic so that
// it is taken once; the scratch record (valid until the area is reused), or none.
const std::uint8_t* TakeFrontEndSettings();
// Sets the game's variables from a record whose magic is right.
void ApplySettings(const std::uint8_t* record);
// Puts the game's copy back into the scratch area for the front end.
void ReturnSettingsToFrontEnd();
