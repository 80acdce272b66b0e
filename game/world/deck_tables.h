// The station's decks as the program knows them: names, file prefixes, cell and model counts
// and texture-bank variants, and the scene's fixed tables: moving cells, the cells that bring
// up a HUD panel, and the scenery animation numbers.
#pragma once

#include <cstdint>

constexpr std::int32_t kDeckCount = 17;
// Decks 0..12 are the station decks (route graphs, walkers, the lifts); 13..16 the mazes.
constexpr std::int32_t kLastStationDeck = 12;
constexpr std::int32_t kVrMazeDeck = 16;
// A deck file has at most this many cells.
constexpr std::int32_t kMaxDeckCells = 200;

struct DeckInfo {
    const char* name; // shown on the lift panel and in saved-game descriptions
    const char* prefix;
    std::int16_t cells;
    std::int16_t models;
    std::int16_t textureVariant; // -1 none
};

inline constexpr DeckInfo kDeckInfo[kDeckCount] = {
    {"Nav. Chamber", "HANG", 2, 0, -1},    {"Auxiliary Control", "EPT", 66, 2, 24},
    {"Launch Control", "EPL", 59, 2, 26},  {"Dock", "DOCK", 25, 5, 3},
    {"Geodome 1", "GEOT", 147, 4, 48},     {"Geodome 2", "GEOM", 122, 2, 57},
    {"Geodome 3", "GEOB", 123, 2, 58},     {"Research 1", "REST", 152, 2, 66},
    {"Research 2", "RESM", 139, 4, 14},    {"Research 3", "RESB", 152, 2, 2},
    {"Engineering 1", "ENGT", 189, 2, 43}, {"Engineering 2", "ENGM", 177, 2, 52},
    {"Engineering 3", "ENGB", 150, 2, 66}, {"Dream Maze 1", "MAZA", 116, 0, -1},
    {"Dream Maze 2", "MAZB", 78, 0, -1},   {"Dream Maze 3", "MAZC", 121, 0, -1},
    {"VR Maze", "VRM", 122, 0, -1},
};

// The deck's five numbered files: deck data, pack (room models), texture database, directory
// (not read) and machine pack (scenery models).
constexpr std::int32_t kDeckFilesPerDeck = 5;
constexpr std::int32_t DeckDataFile(std::int32_t deck) {
    return deck * kDeckFilesPerDeck;
}
constexpr std::int32_t DeckPackFile(std::int32_t deck) {
    return deck * kDeckFilesPerDeck + 1;
}
constexpr std::int32_t DeckTextureFile(std::int32_t deck) {
    return deck * kDeckFilesPerDeck + 2;
}
constexpr std::int32_t DeckMachineFile(std::int32_t deck) {
    return deck * kDeckFilesPerDeck + 4;
}

// The cell whose room model follows the camera, per deck (-1 none).
inline constexpr std::int16_t kMovingCell[kDeckCount] = {-1, -1, -1, -1, 145, -1, -1,  -1, -1,
                                                         -1, -1, -1, -1, 115, 77, 120, -1};

// The cells that bring up a HUD panel when they are seen: per deck the pairs from its start
// index up to the next deck's (an empty range when the end is not above the start).
struct CellPanelCode {
    std::int16_t cell;
    std::int16_t code;
};
inline constexpr std::uint8_t kPanelCodeStart[kDeckCount + 1] = {0,  1,  3,  4,  7,  12, 18, 23, 30,
                                                                 34, 37, 44, 49, 54, 0,  0,  4,  0};
inline constexpr CellPanelCode kCellPanelCodes[] = {
    {0, 0},   {38, 1},  {55, 3},   {38, 1},  {0, 3},   {10, 1},  {5, 16},   {102, 0}, {94, 1},
    {124, 2}, {112, 3}, {61, 16},  {97, 1},  {113, 3}, {54, 10}, {68, 9},   {186, 4}, {53, 16},
    {66, 3},  {78, 1},  {75, 4},   {111, 5}, {95, 16}, {112, 0}, {97, 1},   {84, 2},  {129, 3},
    {69, 13}, {59, 4},  {48, 16},  {129, 1}, {109, 3}, {102, 8}, {123, 7},  {37, 1},  {72, 3},
    {0, 16},  {172, 0}, {171, 1},  {170, 2}, {173, 3}, {140, 6}, {77, 11},  {94, 16}, {157, 1},
    {139, 3}, {88, 12}, {114, 16}, {59, 4},  {143, 1}, {144, 3}, {111, 15}, {83, 14}, {74, 16},
};
// Panel codes: 0..3 the lift panel of that station; 4 and 5 the two frame modes; 16 the status
// screen; any other the overload panel of machine code - 5.
constexpr std::int16_t kPanelFrame = 4;
constexpr std::int16_t kPanelFrame2 = 5;
constexpr std::int16_t kPanelStatus = 16;

// Scenery animation numbers: turns about the vertical axis by 8, 24, 120 and -8 a frame, a turn
// about the depth axis by 40, and the hover.
constexpr std::uint8_t kSceneryTurn8 = 1;
constexpr std::uint8_t kSceneryTurn24 = 2;
constexpr std::uint8_t kSceneryTurn120 = 3;
constexpr std::uint8_t kSceneryTurnBack8 = 4;
constexpr std::uint8_t kSceneryRoll40 = 5;
constexpr std::uint8_t kSceneryHover = 6;
// The hover's height and turn on every deck but 6, and deck 6's base turn and top height.
constexpr std::int32_t kHoverHeight = 384;
constexpr std::int32_t kHoverAngle = 2048;
constexpr std::int32_t kHoverDeck = 6;
constexpr std::int32_t kDeck6HoverAngle = 2560;
constexpr std::int32_t kDeck6HoverTop = 650;
constexpr std::int32_t kDeck6HoverStep = 10;
