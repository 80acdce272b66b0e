// World calls and flags that the shell uses before the world's own modules exist.
#pragma once

#include <cstdint>

// Stops the ambient sound of the deck.
void StopAmbience();
// Starts it again, and whether it plays.
void StartAmbience();
extern std::int32_t g_AmbiencePlaying;

// The end of a deck's load once its resources are in: the deck is finished by the deck loader.
// The loading and arrival state around it is the screen effects'.
void FinishDeckLoad();

// The screen effects: their table, tints, switches, the deck's loading state and the films.
#include "world/screen_effects.h"
// The saved game's sections of capabilities not yet built: the hand-held device, and the
// machines with the ship's state. Each is empty (its marker follows at once); a read takes
// nothing and succeeds.
void SaveDeviceState();
bool LoadDeviceState();
void SaveStationSystems();
bool LoadStationSystems();

// The HUD's modes, and the mode the scene asks for; the lift panel's station and the overload
// panel's machine that the scene picks with it.
constexpr std::int32_t HUD_NONE = 0;
constexpr std::int32_t HUD_FRAME = 1;
constexpr std::int32_t HUD_TERMINAL = 2;
constexpr std::int32_t HUD_MAP = 3;
constexpr std::int32_t HUD_SCHEMATIC = 4;
constexpr std::int32_t HUD_TRANSDECK = 5;
constexpr std::int32_t HUD_FRAME2 = 6;
constexpr std::int32_t HUD_OVERLOAD = 7;
constexpr std::int32_t HUD_STATUS = 8;
constexpr std::int32_t HUD_PRIORITY = 9;
void SetHudMode(std::int32_t mode);
// The mode that is up: the last one asked for, none before any.
std::int32_t CurrentHudMode();
// Once a world tick: the HUD's screens read their keys and draw.
void UpdateHud();
extern std::int32_t g_TransDeckPanelStation;
extern std::int32_t g_OverloadMachine;

// The deck-transport panel's keys, read each tick while the player stands at it: 1 when the
// panel is left, with the deck it chose (the current deck when none other).
std::int32_t TransDeckInput();
extern std::int32_t g_TransDeckChosen;

// Plays a sample of the world's bank once at the volume and pitch.
void PlaySamplePitched(std::int32_t sample, std::int32_t volume, std::int32_t pitch);

// The ship's altitude in km.
std::int32_t ShipAltitude();
// The machines' decay switch that the scripts turn (1 on), kept in the crew's saved section.
std::int32_t MachineDecaySwitch();
void SetMachineDecay(std::int32_t on);
void SetShipAltitude(std::int32_t altitude);
// A character starts working a machine of the kind with its skill level, or stops.
void SetMachineOperator(std::int32_t kind, std::int32_t skill);
void ResetMachineOperator(std::int32_t kind);

// Sounds that scripts reach, until the game sound exists: sound effects and emitters.
void PlaySoundEffect(std::int32_t sample, std::int32_t volume);
void AddSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y);
void RemoveSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y);

// The terminal's page history: a text page's link followed (the slot, the page to open, the
// line at the top and the link) and going back a page; and the link column (0..3) that scripts
// and the terminal set, which picks the target among a link's four.
void PushHyperPage(std::int32_t slot, std::int32_t page, std::int32_t line, std::int32_t link);
void PopHyperPage(std::int32_t slot);
extern std::int32_t g_HyperLinkColumn;

// The hand-held devices, until they exist.
struct ItemInstance;
// Starts the device that the request (shaped like an item instance) asks for: 1 started.
std::int32_t UseDevice(const ItemInstance& request);
// Stops the device in use, and the instance in use as a device (-1 none).
void StopDevice();
std::int32_t DeviceInUse();
