// The Dock's deck files from any bytes: the input's parts are its data file, pack, texture
// database, directory and machine pack (a missing part leaves the demo's). A new game on the
// demo set loads the deck; the player is put in each cell the deck has at the cell's point and
// moved from there through the walls in eight directions, a frame ticked at each; then the
// player rides to Launch Control and back, which loads the deck again.
#include <cstdint>

#include "demo_game.h"
#include "world/collision.h"
#include "world/deck.h"
#include "world/deck_tables.h"

namespace {

constexpr std::int32_t kDock = 3;
constexpr std::int32_t kLaunchControl = 2;

void Visit(std::int32_t deck, std::int32_t cell, std::int16_t x, std::int16_t y) {
    MovePlayer({x, y, static_cast<std::uint16_t>(cell), static_cast<std::uint8_t>(deck), 0});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::DemoGame game(kalv::fuzz::ReplacedFiles(
        data, size,
        {DeckDataFile(kDock), DeckDataFile(kDock) + 1, DeckDataFile(kDock) + 2,
         DeckDataFile(kDock) + 3, DeckDataFile(kDock) + 4}));
    if (!game.Started()) return 0;
    game.Tick(2);
    for (std::int32_t cell = 0; cell < kDeckInfo[kDock].cells && g_CurrentDeck == kDock; ++cell) {
        std::int16_t x = 0, y = 0;
        LoadedDeck().CellPoint(cell, x, y);
        Visit(kDock, cell, x, y);
        for (std::int32_t d = 0; d < 8; ++d) {
            static constexpr std::int32_t kDx[] = {1, 1, 0, -1, -1, -1, 0, 1};
            static constexpr std::int32_t kDy[] = {0, 1, 1, 1, 0, -1, -1, -1};
            std::int32_t toX = x + 3000 * kDx[d], toY = y + 3000 * kDy[d];
            MovePoint(cell, x, y, toX, toY);
        }
        game.Tick(1);
    }
    Visit(kLaunchControl, 0, 500, 500);
    game.Tick(2);
    Visit(kDock, 0, 500, 500);
    game.Tick(2);
    return 0;
}
