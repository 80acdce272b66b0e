// The game clock: a unit every 75 ticks from the first, a second every 30 ticks, and the wraps
// of seconds into minutes, hours and days.
#include <gtest/gtest.h>

#include "world/game_clock.h"
#include "world/new_game_tables.h"
#include "world/world_pending.h"

namespace {

// Drives the game clock one tick at a time and reads the results from the globals g_GameClock and
// g_GameFrameCounter. Because that state is global, the fixture resets it before and after each
// test, and the tests that preset values reset it again for each case. Presetting comes after the
// reset, just short of a carry, so a few ticks are enough to cross it.
class GameClockTest : public ::testing::Test {
protected:
    GameClockTest() { ResetGameClock(); }
    ~GameClockTest() override { ResetGameClock(); }

    static void Tick(int n) {
        for (int i = 0; i < n; ++i)
            GameClockTick();
    }
};

// Units step on ticks 1, 76 and 151, seconds on multiples of 30: at tick 151 that makes 3 units
// and 151 / 30 = 5 seconds.
TEST_F(GameClockTest, UnitsCountFromTheFirstTickAndSecondsFromTheThirtieth) {
    struct Case {
        int ticks;
        std::int32_t units;
        std::int32_t seconds;
    };
    // Cumulative tick counts since the new game.
    const Case cases[] = {
        {1, 1, 0}, {29, 1, 0}, {30, 1, 1}, {75, 1, 2}, {76, 2, 2}, {151, 3, 5},
    };
    int done = 0;
    for (const Case& c : cases) {
        // Only the difference is ticked, so the cases must stay in ascending order.
        Tick(c.ticks - done);
        done = c.ticks;
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(g_GameClock.units, c.units);
        EXPECT_EQ(g_GameClock.seconds, c.seconds);
        EXPECT_EQ(g_GameFrameCounter, static_cast<std::uint32_t>(c.ticks));
    }
}

TEST_F(GameClockTest, SecondsCarryIntoMinutesHoursAndDays) {
    struct Case {
        GameClock before;
        std::int32_t days, hours, minutes, seconds;
    };
    const Case cases[] = {
        {{0, 0, 0, 58}, 0, 0, 0, 59},  {{0, 0, 0, 59}, 0, 0, 1, 0},
        {{0, 0, 59, 59}, 0, 1, 0, 0},  {{0, 22, 59, 59}, 0, 23, 0, 0},
        {{0, 23, 59, 59}, 1, 0, 0, 0}, {{6, 23, 59, 59}, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ResetGameClock();
        // Past the first unit, so only the second moves.
        g_GameFrameCounter = 1;
        g_GameClock = c.before;
        // Counter 1 plus 29 ticks reaches 30, where the second steps exactly once.
        Tick(29);
        SCOPED_TRACE(testing::Message() << c.before.days << " " << c.before.hours << ":"
                                        << c.before.minutes << ":" << c.before.seconds);
        // Days are not wrapped at a week: 6 becomes 7.
        EXPECT_EQ(g_GameClock.days, c.days);
        EXPECT_EQ(g_GameClock.hours, c.hours);
        EXPECT_EQ(g_GameClock.minutes, c.minutes);
        EXPECT_EQ(g_GameClock.seconds, c.seconds);
    }
}

// A day is 34560 units, and the parity is the number of whole days modulo 2: 69120 units are two
// days, giving 0, and 103680 are three, giving 1.
TEST_F(GameClockTest, TheDayOfUnitsWrapsAndFlipsTheParity) {
    struct Case {
        std::int32_t unitsBefore;
        std::int32_t unitOfDay, parity;
    };
    const Case cases[] = {
        {34558, 34559, 0},
        {34559, 0, 1},
        {69119, 0, 0},
        {103679, 0, 1},
    };
    for (const Case& c : cases) {
        ResetGameClock();
        // Only units is preset, so the expected 34559 shows that unitOfDay is worked out from
        // units, not counted up by itself.
        g_GameClock.units = c.unitsBefore;
        Tick(1);
        SCOPED_TRACE(c.unitsBefore);
        EXPECT_EQ(g_GameClock.units, c.unitsBefore + 1);
        EXPECT_EQ(g_GameClock.unitOfDay, c.unitOfDay);
        EXPECT_EQ(g_GameClock.dayParity, c.parity);
    }
}

} // namespace
