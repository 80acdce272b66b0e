// The world's set-up calls of the game's start-up, and films.
#include "world/world_setup.h"

#include "core/resource.h"
#include "port/coord_frame.h"
#include "port/game_random.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/particles.h"
#include "port/port_calls.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "shell/shell_settings.h"
#include "world/world_sound.h"

// Brings up the hardware layers, the view, the text and the game mode through port-layer calls,
// and wraps film playback. The save buffer's section persists here between calls, so the game mode
// can be set up again without allocating a second one.
std::int32_t g_SaveBufferSection = -1;
std::int32_t g_SaveBufferHeld = 0;
std::int32_t g_FilmVolume = 0;

namespace {

constexpr std::int32_t kSectionsMemory = 0x400000;
constexpr std::int32_t kSaveBufferSectors = 35;
constexpr std::int32_t kPrimitiveBufferSectors = 51;
constexpr std::uint32_t kModeSeed = 123456789;
constexpr ResourceId kTextPalette = 0x450001;
// The film volume's offset in the configuration record.
constexpr int kFilmVolumeOffset = 60;

} // namespace

void SetupConsoleUnits() {
    SetupVR();
    ReserveTextureSpace(0, 0, 320, 512);
    SetupSPU();
    SetupGPU();
    SetupMM(kSectionsMemory);
}

void SetupConsole() {
    SetupConsoleUnits();
    SetupCD();
}

void ResetGameView() {
    InitGeometry();
    PadInit(0);
}

void InstallCDFileTable() {
    CreateDirectory(CdFolderTable, CdFileTable);
}

void LoadGameFont(std::int32_t fileNumber) {
    InitTextSystem(fileNumber, kTextPalette);
    DefineTextBox(0, 0, TextRect{0, 0, 320, 240});
}

std::int32_t SetupGameMode(std::int32_t useCodebookMemory) {
    SetScreenSize(320, 240, 0, 1);
    SetAspectRatio(4, 3);
    // The seed is a constant, so each set-up seeds the generator alike.
    SeedGameRand(kModeSeed);
    ResetRenderList();
    ResetFrames();
    ResetParticles();
    ResetModelCache();
    ResetDrawBuffers();
    AllocPrimitiveBuffers(kPrimitiveBufferSectors);
    // Codebook memory replaces whatever section was recorded; otherwise 35 sectors are allocated
    // only while the section is still negative.
    if (useCodebookMemory)
        g_SaveBufferSection = ReleaseCodebookMemory();
    else if (g_SaveBufferSection < 0)
        g_SaveBufferSection = Allocate(kSaveBufferSectors);
    g_SaveBufferHeld = 1;
    return g_SaveBufferSection;
}

void PlayFilm(std::int32_t film, std::int32_t a, std::int32_t b, std::int32_t c) {
    // Remembered first because StopAmbience clears the flag; ambience that was already silent is
    // not started afterwards.
    const bool ambience = g_AmbiencePlaying != 0;
    if (ambience) StopAmbience();
    // Maps -900..900 linearly onto 0..32767: -900 gives 0, 0 gives 16383 and 900 gives 32767.
    SetupXAPlayer((g_VolumeXA + 900) * 32767 / 1800);
    PlayFilmInWindow(film, a, b, c);
    if (ambience) StartAmbience();
}

void SetFilmVolume(const std::uint8_t* record) {
    // Reads four little-endian bytes, so the record must hold at least 64 bytes; the value is not
    // clamped.
    g_FilmVolume = static_cast<std::int32_t>(ReadLE32(record + kFilmVolumeOffset));
}
