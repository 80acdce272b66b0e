// The Location table from any bytes: a new game on the demo set with the input as its
// Locations, ticked for two game seconds while the crew walk to them and the story uses them.
#include <cstdint>

#include "demo_game.h"
#include "world/new_game_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::DemoGame game({{kLocationTableResource, kalv::testkit::Bytes(data, data + size)}});
    game.Tick(60);
    return 0;
}
