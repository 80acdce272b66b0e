// The routine commands from every kind of context, and the hourly needs counted once an hour.
#include <string>

#include "crew/activities.h"
#include "crew/routines.h"
#include "crew/shift.h"
#include "script_world.h"
#include "world/game_clock.h"
#include "world/world_driver.h"

namespace script_test {
namespace {

class RoutineCommands : public ScriptWorld {
protected:
    RoutineCommands() {
        InitActivityPool();
        for (const std::int32_t c : {3, 4})
            Ch(c).active = 1;
    }
    // Duty routines at positions 0..2 and leisure routines at 0..2, each setting global 10 + its
    // owner to its position (duty + 100) and halting; `extra` follows them.
    void LoadRoutines(const std::string& extra) {
        std::string source;
        for (std::int32_t p = 0; p < 3; ++p)
            for (const char* list : {"duty", "leisure"}) {
                const std::int32_t value = (list[0] == 'd' ? 100 : 0) + p;
                source += std::string("routine ") + list + " " + std::to_string(p) + " " + list +
                          std::to_string(p) + "\n  setglobalat 10, owner, " +
                          std::to_string(value) + "\n  halt\nend\n";
            }
        Load(source + extra);
    }
    static Character& Ch(std::int32_t i) { return g_CrewState.characters[i]; }
};

// A routine command in a character's own routine, for that character, goes on in the new
// routine; for another character, or from a script of a list, the script goes on after it.
TEST_F(RoutineCommands, ARoutineCommandGoesOnWhereItsContextShould) {
    const struct Case {
        const char* name;
        const char* command;
        bool fromRoutine; // else a global script on the game's seconds
        std::int32_t character;
        const char* routine;
        std::uint32_t ran; // the value the new routine sets
        std::int32_t workTeam;
        bool goesOn; // the command's own script ran on after it
    } cases[] = {
        {"on duty, its own", "duty char 3, 1", true, 3, "duty1", 101, 1, false},
        {"at leisure, its own", "leisure char 3, 2", true, 3, "leisure2", 2, 3, false},
        {"another's from a routine", "duty char 4, 1", true, 4, "duty1", 101, 1, true},
        {"on duty from a global script", "duty char 3, 2", false, 3, "duty2", 102, 2, true},
        {"at leisure from a global script", "leisure char 3, 1", false, 3, "leisure1", 1, 7,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRoutines(std::string(c.fromRoutine ? "routine duty 3 mover\n"
                                               : "script s 1 on global when EV_SECOND runs 1 "
                                                 "armed\n  cond always\n") +
                     "  " + c.command + "\n  setglobal 1, 5\n  halt\nend\n");
        for (const std::int32_t i : {3, 4}) {
            Ch(i).ownScript = ScriptInfo();
            Ch(i).flags = 0;
            Ch(i).shift.workTeam = 7;
        }
        if (c.fromRoutine) {
            SetRoutine(3, 3, 1);
            ASSERT_EQ(Ch(3).ownScript.header, H("mover"));
        } else {
            FireScriptWords(26, nullptr);
        }
        Frames(4);
        const Character& ch = Ch(c.character);
        EXPECT_EQ(ch.ownScript.header, H(c.routine));
        EXPECT_EQ(ch.shift.workTeam, c.workTeam);
        EXPECT_EQ(Global(10 + c.character), Int(c.ran)) << "the new routine ran";
        EXPECT_EQ(Global(1), c.goesOn ? Int(5) : 0u);
        if (c.fromRoutine && c.character != 3) {
            EXPECT_EQ(Ch(3).ownScript.header, H("mover")) << "its own routine stays";
        }
        g_ScriptGlobals[1] = 0;
        g_ScriptGlobals[10 + c.character] = 0;
        ReleaseScriptFile();
    }
}

// Through whole game hours of frames the needs change once an hour, on the tick that ends the
// hour: an awake character at leisure tires by 5, one on duty by 20, and both lose 10 of mood.
TEST_F(RoutineCommands, NeedsChangeOnceEveryGameHour) {
    g_GameClock = GameClock();
    g_GameFrameCounter = 0;
    const std::int32_t ownTimes[] = {20000, 100};
    for (std::int32_t i = 0; i < 2; ++i) {
        Character& ch = Ch(3 + i);
        ch.shift.dayOffset = static_cast<std::uint16_t>(ownTimes[i]);
        ch.tiredness = 100;
        ch.mood = 0;
    }
    constexpr std::int32_t kFramesAnHour = 60 * 60 * 30;
    for (std::int32_t hour = 1; hour <= 2; ++hour) {
        SCOPED_TRACE(hour);
        for (std::int32_t f = 0; f < kFramesAnHour - 1; ++f)
            GameClockTick();
        EXPECT_EQ(Ch(3).tiredness, 100 + 5 * (hour - 1)) << "not before the hour ends";
        GameClockTick();
        EXPECT_EQ(g_GameClock.hours, hour);
        EXPECT_EQ(Ch(3).tiredness, 100 + 5 * hour);
        EXPECT_EQ(Ch(4).tiredness, 100 + 20 * hour);
        EXPECT_EQ(Ch(3).mood, -10 * hour);
        EXPECT_EQ(Ch(4).mood, -10 * hour);
    }
    g_GameClock = GameClock();
    g_GameFrameCounter = 0;
}

} // namespace
} // namespace script_test
