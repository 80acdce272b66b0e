// Stand-ins for world calls and flags the shell already uses: each records that it was used and
// does nothing else, until the world's own module replaces it.
#include "world/world_pending.h"

#include "graphics/screen_surface.h"
#include "port/graphics_glue.h"
#include "port/pad_state.h"
#include "port/prim_records.h"
#include "world/items.h"
#include "world/transdeck_panel.h"
#include "world/world_driver.h"
#include "world/world_pending_record.h"
#include "world/world_state.h"

namespace world_pending {
std::int32_t g_StopAmbienceCalls = 0;
std::int32_t g_StartAmbienceCalls = 0;
std::int32_t g_HudModeCalls = 0;
std::int32_t g_LastHudMode = -1;
std::int32_t g_ShipAltitude = 58277;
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

// Stand-ins until the screen effects keep the deck's loading and arrival state: nothing loads
// and nothing arrives; a load's begin and end switch its flag and the display's per-frame
// clear, and the arrival's end only clears its flag.
std::int32_t g_DeckLoading = 0;
std::int32_t g_DeckLoadingFrames = 0;
std::int32_t g_DeckArrival = 0;
std::int32_t g_ArrivalCountdown = 0;

void BeginDeckLoading() {
    g_DeckLoading = 1;
    g_DeckLoadingFrames = 0;
    // The white flashes build up over the last picture.
    ScreenClearFlag = 0;
}

void EndDeckLoading() {
    g_DeckLoading = 0;
    ScreenClearFlag = 1;
}

void StartDeckArrival() {}

void EndDeckArrival() {
    g_DeckArrival = 0;
}

// Stand-ins until the screen effects keep their switches: neither is ever set.
std::int32_t g_WhiteScreen = 0;
std::int32_t g_FullBlack = 0;

// Stand-ins until the screen effects save their state, the hand-held devices theirs and the
// station's systems their machines and the ship: each section is empty.
void SaveScreenEffects() {}

bool LoadScreenEffects() {
    return true;
}

void SaveDeviceState() {}

bool LoadDeviceState() {
    return true;
}

void SaveStationSystems() {}

bool LoadStationSystems() {
    return true;
}

// Stand-in until the HUD shows its modes: the mode asked for is only recorded.
namespace {
constexpr std::int32_t kHudEntry = 3;
} // namespace

std::int32_t g_TransDeckPanelStation = -1;
std::int32_t g_OverloadMachine = 0;

void SetHudMode(std::int32_t mode) {
    // Leaving the deck transport's mode takes the panel's texts down.
    if (world_pending::g_LastHudMode == HUD_TRANSDECK && mode != HUD_TRANSDECK)
        CloseTransDeckPanel();
    ++world_pending::g_HudModeCalls;
    world_pending::g_LastHudMode = mode;
}

std::int32_t CurrentHudMode() {
    return world_pending::g_LastHudMode < 0 ? HUD_NONE : world_pending::g_LastHudMode;
}

// Stand-in until the HUD draws its screens: only their ways back to walking are kept, so that
// no hotspot leaves the player at a screen that nothing closes. Cancel closes the database
// terminal (back to the frame, and walking), and steps back from a machine panel whatever
// panel is up, since no other key leaves one.
void UpdateHud() {
    // The deck transport's panel draws its texts while its mode is up.
    if (CurrentHudMode() == HUD_TRANSDECK) DrawTransDeckPanel(g_OrderingTable + kHudEntry);
    if (!ControlPressed(kCancelWord)) return;
    if (CurrentHudMode() == HUD_TERMINAL) {
        SetHudMode(HUD_FRAME);
        g_WorldState = WS_WALK;
    } else if (g_WorldState == WS_MACHINE) {
        g_WorldState = WS_WALK;
    }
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

// Stand-ins until the station's systems keep their machines' operators: the operator of the
// last kind is only kept.
void SetMachineOperator(std::int32_t kind, std::int32_t skill) {
    world_pending::g_MachineOperator[0] = kind;
    world_pending::g_MachineOperator[1] = skill;
}

void ResetMachineOperator(std::int32_t kind) {
    world_pending::g_MachineOperator[0] = kind;
    world_pending::g_MachineOperator[1] = -1;
}

// Stand-in until the station's systems fly the ship: it keeps the altitude it starts at.
std::int32_t ShipAltitude() {
    return world_pending::g_ShipAltitude;
}

// Stand-in until the station's systems wear their machines: the switch is only kept.
namespace {
std::int32_t g_machineDecay = 0;
} // namespace

std::int32_t MachineDecaySwitch() {
    return g_machineDecay;
}

void SetMachineDecay(std::int32_t on) {
    g_machineDecay = on ? 1 : 0;
}

// Stand-in until the station's systems fly the ship: a script may set the altitude.
void SetShipAltitude(std::int32_t altitude) {
    world_pending::g_ShipAltitude = altitude;
}

namespace world_pending {
std::int32_t g_MachineOperator[2] = {-1, -1};
ScriptWorldCall g_LastScriptWorldCall;
std::int32_t g_ScriptWorldCalls = 0;
std::int32_t g_LastHyperLink = -1;
namespace {
void Record(const char* what, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0) {
    g_LastScriptWorldCall = {what, a, b, c};
    ++g_ScriptWorldCalls;
}
} // namespace
} // namespace world_pending

// Stand-ins until the effects play: every effect is idle at once, and no film is asked for.
void StartEffect(std::int32_t effect) {
    world_pending::Record("StartEffect", effect);
}

std::int32_t IsEffectIdle(std::int32_t) {
    return 1;
}

void RequestFilm(std::int32_t film) {
    world_pending::Record("RequestFilm", film);
}

// Stand-ins until the terminal keeps its page history: the call is only recorded.
void PushHyperPage(std::int32_t slot, std::int32_t page, std::int32_t line, std::int32_t link) {
    world_pending::g_LastScriptWorldCall = {"PushHyperPage", slot, page, line};
    world_pending::g_LastHyperLink = link;
    ++world_pending::g_ScriptWorldCalls;
}

void PopHyperPage(std::int32_t slot) {
    world_pending::Record("PopHyperPage", slot);
}

std::int32_t g_HyperLinkColumn = 0;

// Stand-ins until the game sound plays effects and keeps emitters.
void PlaySoundEffect(std::int32_t sample, std::int32_t volume) {
    world_pending::Record("PlaySoundEffect", sample, volume);
}

void AddSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y) {
    world_pending::Record("AddSoundEmitter", sample, x, y);
}

void RemoveSoundEmitter(std::int32_t sample, std::int32_t x, std::int32_t y) {
    world_pending::Record("RemoveSoundEmitter", sample, x, y);
}

// Stand-ins until the hand-held devices run: a request is kept and starts nothing unless a test
// says so.
namespace world_pending {
std::int32_t g_UseDeviceCalls = 0;
ItemInstance g_LastDeviceRequest;
std::int32_t g_UseDeviceAnswer = 0;
std::int32_t g_StopDeviceCalls = 0;
std::int32_t g_DeviceInUse = -1;
} // namespace world_pending

std::int32_t UseDevice(const ItemInstance& request) {
    ++world_pending::g_UseDeviceCalls;
    world_pending::g_LastDeviceRequest = request;
    return world_pending::g_UseDeviceAnswer;
}

void StopDevice() {
    ++world_pending::g_StopDeviceCalls;
    world_pending::g_DeviceInUse = -1;
}

std::int32_t DeviceInUse() {
    return world_pending::g_DeviceInUse;
}
