// SCRIPT.OUT from any bytes: a new game on the demo set with the input as its story, whose scripts
// go on their trigger lists and take the game's start; ticked for a game second, then every event
// the world raises is offered with parameters naming the demo's people, items, Locations and
// objects, and the scripts they start run for two more game seconds.
#include <cstdint>

#include "crew/script_events.h"
#include "crew/script_values.h"
#include "demo_game.h"

namespace {

constexpr std::int32_t kEvents[] = {2, 3, 6, 7, 8, 10, 12, 16, 18, 22, 24, 25, 26, 30, 31, 32};

// {item kind, Location or object, character, character}, as the events read them.
constexpr std::uint32_t kParameters[][4] = {
    {Tagged(VK_ITEMKIND, 158), Tagged(VK_LOCATION, 176), Tagged(VK_CHARACTER, 0),
     Tagged(VK_CHARACTER, 3)},
    {Tagged(VK_ITEMKIND, 212), Tagged(VK_LOCATION, 181), Tagged(VK_CHARACTER, 14),
     Tagged(VK_CHARACTER, 0)},
    {Tagged(VK_CHARACTER, 4), Tagged(VK_OBJECT, 1), Tagged(VK_CHARACTER, 4),
     Tagged(VK_CHARACTER, 63)},
    {Tagged(VK_INT, 0), Tagged(VK_INT, 0x3FFF), Tagged(VK_INT, 255), Tagged(VK_INT, 64)},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::DemoGame game(
        {{ResourceIdList[kScriptFileNumber], kalv::testkit::Bytes(data, data + size)}});
    game.Tick(30);
    for (const std::int32_t event : kEvents)
        for (const auto& words : kParameters) {
            std::uint32_t params[kScriptParams] = {words[0], words[1], words[2], words[3]};
            FireScriptWords(event, params);
        }
    game.Tick(60);
    return 0;
}
