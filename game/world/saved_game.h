// The saved game's body: the twelve sections between markers, written into the save buffer and
// read back from it with the world suspended around both, and a game handed over at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

class SaveStream;

// The separator after the 256 reserved bytes and after every section.
constexpr std::uint32_t kSaveMarker = 0x00B82A6B;
constexpr std::uint32_t kSaveReservedBytes = 256;
constexpr std::int32_t kSaveSections = 12;
// The on-disk sizes of the sections of fixed size.
constexpr std::uint32_t kSettingsSectionSize = 116;
constexpr std::uint32_t kWorldSectionSize = 108;
constexpr std::uint32_t kTransDeckSectionSize = 224;
// A saved game's description holds at most this many characters.
constexpr std::size_t kSaveDescriptionLength = 31;

// Writes the game through the open save panel's slot: the slot's answer (1 written). A stream
// that would not fit the save buffer, nor the bytes the panel can read back, is not written
// (0, with one line on cerr naming the section).
std::int32_t WriteSavedGame();
// Reads the panel's slot into the game: 1 when the game was restored, 0 when the slot could not
// be read or its saved game was refused (the world then goes on as it was).
std::int32_t ReadSavedGame();
// Restores the game that was read into the save buffer at start-up (the option "loadgame" or
// the front end's load), then gives the buffer back; whether it was restored.
bool RestoreHandedOverGame();

// The description a saved game is stored under: "(%3d:%2d:%2d) <deck name>" with the game
// clock's hours, minutes and seconds and the current deck's name, cut to 31 characters.
void DescribeSavedGame(char (&out)[kSaveDescriptionLength + 1]);
void FormatSaveDescription(char (&out)[kSaveDescriptionLength + 1], std::int32_t hours,
                           std::int32_t minutes, std::int32_t seconds, const char* deckName);

// The stream from the reserved bytes (written as zeros) to the last marker, into the save
// stream as it is opened: the stream's length used, or 0 when it did not fit (the error is set
// and one line on cerr names the section). The world is written as it stands: the caller keeps
// the door states first.
std::uint32_t WriteSaveSections();
// Reads a stream over `length` bytes from `base` into the world. Every marker is checked, and a
// section cut short or holding a value the world cannot take stops the read: the world is then
// put back exactly as it was before the read, one line on cerr naming the section. Answers
// whether the game was restored. On success the current deck, cell and camera place come from
// the player's position.
bool ReadSaveSections(std::uint8_t* base, std::uint32_t length);

// Around a save or a load: the door states kept and the deck unloaded, the view parked; and
// the view back on the camera with the deck loaded again from the (restored) tables.
void SuspendWorldForSave();
void ResumeWorldAfterSave();

// The sections of this module: the settings (the game's copy of the configuration record,
// applied while saved settings are used), the world and the door states.
void SaveSettingsBlock();
bool LoadSettingsBlock();
void SaveWorldBlock();
bool LoadWorldBlock();
void SaveDoorStates();
bool LoadDoorStates();
