// The demo story's scripts: SCRIPT.OUT and SCRIPT.DAT assembled from the readable source
// below, and the blank pair (routines only) that the option "blank" loads instead.
#include <stdexcept>
#include <string>

#include "core/resource_id.h"
#include "testkit/demo/demo_set.h"
#include "testkit/script_assembler.h"

namespace kalv::testkit::demo {

namespace {

constexpr std::uint32_t kScriptDat = 0x3B0002; // numbered file 101
constexpr std::uint32_t kScriptOut = 0x3B0003; // numbered file 102
constexpr std::uint32_t kBlankDat = 0x460001;
constexpr std::uint32_t kBlankOut = 0x460002;

// The opening of the story. Global 0 counts the game seconds since the start; after 20 of them
// the Airlock (Location 181, locked by the Location table) opens. Global 1 counts the items the
// crew and the player pick up in the Dock, global 2 the times the electronic game (kind 212)
// changes hands. A game started in the Airlock Passage turns the player to the airlock door.
constexpr char kStory[] = R"(
script opening 0 on global when EV_GAME_START runs 1 armed
  cond always
  setglobal 0, 0
  setglobal 1, 0
  setglobal 2, 0
  know loc 176
  # A start in the Airlock Passage faces the airlock door.
  if at(player, 3, 18)
    face player, 1024
  end
end

script storyclock on global when EV_SECOND runs 1 repeat armed
  cond always
  setglobal 0, global 0 + 1
  if global 0 == 20
    unlock loc 181
    know loc 181
  end
end

script gamefound on item 212 when EV_ITEM_PICKED_UP runs 1 repeat armed
  cond always
  setglobal 2, global 2 + 1
  know kind 212
end

script gamegiven on item 212 when EV_ITEM_GIVEN runs 1 repeat armed
  cond always
  setglobal 2, global 2 + 1
end

script clockseen on item 139 when EV_ITEM_EXAMINED runs 1 repeat armed
  cond always
  sayline char 1, text "That clock keeps station time, {name listener 2}. Mind you keep to it."
end

script docktaken on location 176 when EV_ITEM_PICKED_UP runs 1 repeat armed
  cond always
  setglobal 1, global 1 + 1
end

script intobay on location 176 when EV_ENTER_LOCATION runs 1 armed
  cond param 0 == player
  know loc 176
end

script intoairlock on location 181 when EV_ENTER_LOCATION runs 1 armed
  cond param 0 == player
  know loc 181
end
)";

void PutPair(DemoSet& set, std::uint32_t dat, std::uint32_t out, const std::string& source,
             const char* name) {
    const AssembledScripts scripts = AssembleScripts(source);
    if (!scripts.error.empty())
        throw std::runtime_error(std::string(name) + " line " + std::to_string(scripts.errorLine) +
                                 ": " + scripts.error);
    std::vector<std::uint8_t> lines = scripts.scriptDat;
    if (lines.empty()) lines.assign(2, 0); // one empty line
    set.Put(dat, {std::string(name) + ".DAT", ResourceType::kBinary, lines, {}});
    set.Put(out, {std::string(name) + ".OUT", ResourceType::kBinary, scripts.scriptOut, {}});
}

} // namespace

void AddStory(DemoSet& set) {
    PutPair(set, kScriptDat, kScriptOut, kStory + DemoRoutines(), "SCRIPT");
    PutPair(set, kBlankDat, kBlankOut, DemoRoutines(), "BLANK");
}

} // namespace kalv::testkit::demo
