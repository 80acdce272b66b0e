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

// The story: the new medic, the player, arrives on the Dock, where Engineer Gunny (character 14)
// lies ill in his quarters. Chief Jurell (character 3) meets the player in the Docking Bay,
// welcomes them and sends them to Gunny. Opening a talk with him, the player learns that he needs
// the First Aid kit (kind 158) from the Sickbay; when the player picks it up the station's
// computer (character 1) warns that his vitals are falling, and when the player gives it to him
// he recovers, world flag 1 is set and, once the computer has said so, the game ends into ending
// 1. Unless the kit was given (global 3) within 10 game minutes the game ends into ending 2: long
// enough to walk to the Sickbay and back, short enough for a recording of an idle player to reach
// it. The computer stands nowhere: its lines are said in talks it holds alone, which show them.
//
// Global 0 counts the game seconds since the start; after 20 of them the Airlock (Location 181,
// locked by the Location table) opens. Global 1 counts the items the crew and the player pick up
// in the Dock, global 2 the times the electronic game (kind 212) changes hands. A game started in
// the Airlock Passage turns the player to the airlock door. After five game minutes the screen
// fades to black and back and the deck shakes.
constexpr char kStory[] = R"(
script opening 0 on global when EV_GAME_START runs 1 armed
  cond always
  setglobal 0, 0
  setglobal 1, 0
  setglobal 2, 0
  setglobal 3, 0
  know loc 176
  # Gunny is weak and lies where he stands, in his quarters, until he is given the kit.
  setprop char 14, 11, int 1
  order 0, char 14, int 19, int 5, int 0
  # The chief knows that a medic is coming and how the crew work together, and passes it on as
  # he talks; the doctor knows where Gunny lies (deck 3, Quarters D's cell 24).
  teach char 3, int 0
  teach char 3, int 1
  addfact char 4, 26, char 14, 0, 792
  # The lifts from the Dock's stations may take the player to Launch Control and to Geodome 2,
  # and back.
  deckaccess 2, 1
  deckaccess 5, 1
  # A start in the Airlock Passage faces the airlock door.
  if at(player, 3, 18)
    face player, 1024
  end
end

# A start in the Docking Bay: the chief stands at the bay's west place (its second), to the
# side of the player and of the ways out, welcomes the medic and sends them to Gunny. Afterwards
# his routine takes him back to work from there, past the medic: he stands within meeting
# distance, so the welcome was their meeting and he does not greet them anew on his way.
script welcome on global when EV_GAME_START runs 1 armed
  cond always
  if at(player, 3, 16)
    place char 3, loc 176, 1
    grouptalk welcomed, char 3, player
    sayline char 3, text "Welcome aboard, {name listener 2}. I am {name speaker 0}."
    sayline char 3, text "Engineer Bor Gunny has been taken ill. He is lying in Quarters D."
    sayline char 3, text "Go through the cargo door ahead and see to him, please."
    waittalk
    welcomed:
    # The talk turned the medic to the chief: face the cargo door again, the way he pointed.
    face player, 16
  end
end

script storyclock on global when EV_SECOND runs 1 repeat armed
  cond always
  setglobal 0, global 0 + 1
  if global 0 == 20
    unlock loc 181
    know loc 181
  end
  if global 0 == 600
    if global 3 == 0
      ending int 2
    end
  end
end

# Five minutes in, the station's power dips: the screen fades to black and back, and the deck
# shakes.
script powerdip on global when EV_SECOND runs 1 armed
  cond global 0 == 300
  effect 1, 2
  effect 1, 3
  effect 0, 10
end

script askkit on character 0 when EV_TALK_START runs 1 armed
  cond param 2 == char 14
  know kind 158
  sayline char 14, text "I am glad you came, {name listener 2}. I need the First Aid kit from the Sickbay."
end

script kitfound on item 158 when EV_ITEM_PICKED_UP runs 1 armed
  cond param 2 == player
  grouptalk warned, char 1
  sayline char 1, text "Attention. The vitals of Engineer Gunny are falling."
  waittalk
  warned:
end

script kitgiven on item 158 when EV_ITEM_GIVEN runs 1 armed
  cond param 2 == char 14
  setglobal 3, 1
  sayline char 14, text "Thank you. I feel better already."
  setprop char 14, 11, int 0
  unpose char 14
  setflag int 1
  # The game ends once the computer's closing line has been shown.
  grouptalk closed, char 1
  sayline char 1, text "Engineer Gunny is stable. Welcome aboard, medic."
  waittalk
  closed:
  ending int 1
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
  grouptalk away, char 1
  sayline char 1, text "{name speaker 2} here. That clock keeps station time; mind you keep to it."
  waittalk
  away:
end

script kitseen on item 158 when EV_ITEM_EXAMINED runs 1 repeat armed
  cond always
  grouptalk kitaway, char 1
  sayline char 1, text "{name speaker 2} here. That First Aid kit is what Engineer Gunny needs."
  waittalk
  kitaway:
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
