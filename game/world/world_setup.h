// The world's set-up calls that the game's start-up and main loop make: the console units, the
// game view, the screen font, the game mode with its save buffer, and films with their volume.
#pragma once

#include <cstdint>

// The console units and the CD.
void SetupConsoleUnits();
void SetupConsole();
// The projection and the pad.
void ResetGameView();
// Hands the CD's folder and file names to the port layer.
void InstallCDFileTable();
// The screen text from the CD file and the full-screen text box.
void LoadGameFont(std::int32_t fileNumber);
// The screen, the render buffers and the save buffer; answers the save buffer's section.
std::int32_t SetupGameMode(std::int32_t useCodebookMemory);
// Plays a film in the game window, with the ambience stopped meanwhile.
void PlayFilm(std::int32_t film, std::int32_t a, std::int32_t b, std::int32_t c);
// Takes the film volume of a configuration record.
void SetFilmVolume(const std::uint8_t* record);

// The section that holds the save buffer (-1 none), and whether it is held.
extern std::int32_t g_SaveBufferSection;
extern std::int32_t g_SaveBufferHeld;
// The film volume, 0..32767.
extern std::int32_t g_FilmVolume;

// Plays a film in the game window (the main loop's).
void PlayFilmInWindow(std::int32_t film, std::int32_t a, std::int32_t b, std::int32_t c);
