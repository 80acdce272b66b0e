// World calls and flags that the shell uses before the world's own modules exist.
#pragma once

#include <cstdint>

// Stops the ambient sound of the deck.
void StopAmbience();
// Starts it again, and whether it plays.
void StartAmbience();
extern std::int32_t g_AmbiencePlaying;

// The deck loader's state that the game view reads: a deck is loading (with the frames it has
// taken so far), and the arrival effect that follows a load (with its countdown).
extern std::int32_t g_DeckLoading;
extern std::int32_t g_DeckLoadingFrames;
extern std::int32_t g_DeckArrival;
extern std::int32_t g_ArrivalCountdown;
// A load's start: the loading flag on with no frames counted, the display's per-frame clear
// off. The end of a load once its resources are in: the loading stops (the clear on again), the
// deck is finished (by the deck loader) and the arrival effect starts; the effect's end.
void BeginDeckLoading();
void EndDeckLoading();
void FinishDeckLoad();
void StartDeckArrival();
void EndDeckArrival();

// The screen effects' white screen and full black switches, saved with the world; neither is
// set until the screen effects exist.
extern std::int32_t g_WhiteScreen;
extern std::int32_t g_FullBlack;
// The saved game's sections of capabilities not yet built: the screen effects, the hand-held
// device, and the machines with the ship's state. Each is empty (its marker follows at once);
// a read takes nothing and succeeds.
void SaveScreenEffects();
bool LoadScreenEffects();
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

// Effects and sounds that scripts reach, until those capabilities exist: effects and films,
// sound effects and emitters.
void StartEffect(std::int32_t effect);
std::int32_t IsEffectIdle(std::int32_t effect);
void RequestFilm(std::int32_t film);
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
