// The character table from any bytes: a new game on the demo set with the input as its crew and
// groups, ticked for two game seconds while the crew start their routines, walk and talk.
#include <cstdint>

#include "crew/character_table.h"
#include "demo_game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::DemoGame game({{kCharacterTableResource, kalv::testkit::Bytes(data, data + size)}});
    game.Tick(60);
    return 0;
}
