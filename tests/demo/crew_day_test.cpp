// A whole game day of the demo crew on the demo station, ticked headless with the blank scripts
// (routines only): a checksum of the crew's saved sections and the clock after every game hour,
// compared with the committed tests/crew/crew_day.sums; the first two hours again from a fresh
// new game; and the crew living the day: each runs its work team's routine on duty and stands at
// work in the middle of it, a leisure routine after it, the night routine in bed at home, has
// its needs changed every hour, and learns by seeing where things lie.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "crew/activities.h"
#include "crew/character.h"
#include "crew/crew_save.h"
#include "crew/knowledge.h"
#include "crew/script_machine.h"
#include "crew/shift.h"
#include "demo_world.h"
#include "plat/testing/clock.h"
#include "support/golden_image.h"
#include "testkit/demo/demo_crew.h"
#include "world/figure.h"
#include "world/game_clock.h"
#include "world/locations.h"
#include "world/route_data.h"
#include "world/save_stream.h"
#include "world/station_systems.h"
#include "world/world_driver.h"
#include "world/world_setup.h"

namespace demo_test {
namespace {

constexpr std::uint32_t kTicksPerHour = kFramesPerSecond * 60 * 60;
constexpr int kHours = 24;
constexpr int kRerunHours = 2;
// Own times: the end of duty, the start of the night, the middle of duty and a time of the night
// that every character's day passes (days that wrap their 16-bit sum skip a later stretch).
constexpr std::int32_t kDutyEnds = 17280;
constexpr std::int32_t kNightBegins = 28800;
constexpr std::int32_t kMidDuty = 8640;
constexpr std::int32_t kInBed = 30000;
// A routine finishes the order it is carrying out (a stay of a few game minutes and the walk)
// before it looks at the time again.
constexpr std::int32_t kLate = 600;
constexpr std::int32_t kNightRoutine = 8;
constexpr std::int32_t kSleepRoutine = 9;
constexpr std::uint32_t kSectionsBytes = 1 << 18;

// Where a routine script lies on the routine lists: on duty or at leisure, and its position.
struct RoutineAt {
    bool onDuty = false;
    std::int32_t position = -1;
};

std::map<std::int32_t, RoutineAt> RoutinePositions() {
    std::map<std::int32_t, RoutineAt> at;
    for (const bool onDuty : {true, false}) {
        std::int32_t position = 0;
        for (const ScriptTrigger* s = onDuty ? g_DutyRoutines : g_LeisureRoutines; s != nullptr;
             s = s->next)
            at[static_cast<std::int32_t>(s - g_ScriptLinks)] = {onDuty, position++};
    }
    return at;
}

bool InRange(std::int32_t t, std::int32_t from, std::int32_t to) {
    return t >= from && t <= to;
}

std::int32_t LocationOf(const Character& ch) {
    return GetDeckCellLocation(ch.position.deck, ch.position.cell);
}

std::int32_t FactsOfType(const Character& ch, std::int32_t type) {
    std::int32_t n = 0, walked = 0;
    for (std::uint16_t f = ch.factHead; f < kFactCount && walked < kFactCount; ++walked) {
        const Fact& fact = g_Knowledge.facts[f];
        if (fact.Type() == type) ++n;
        f = fact.Next();
    }
    return n;
}

// What the day showed of one crew member.
struct Day {
    bool duty = false, leisure = false, night = false;
    bool atWork = false, inBed = false;
    std::vector<std::string> faults;
};

// Watches the demo crew through the day.
class CrewWatch {
public:
    // Every clock unit: the routine each runs at its own time, where it stands at work and in bed.
    void Unit() {
        // The lists are there once the game has loaded its scripts.
        if (m_routines.empty()) m_routines = RoutinePositions();
        for (const demo_crew::DemoCrewMember& m : demo_crew::kDemoCrew) {
            const Character& ch = g_CrewState.characters[m.index];
            Day& day = m_days[m.index];
            const std::int32_t t = OwnTime(ch.shift);
            const auto found = m_routines.find(ScriptNumberOf(OwnScriptContext(m.index).header));
            if (found == m_routines.end()) {
                Fault(day, t, "runs no routine");
                continue;
            }
            const RoutineAt r = found->second;
            const bool atDuty = InRange(t, 0, kDutyEnds + kLate);
            const bool atLeisure = InRange(t, kDutyEnds + 1, kNightBegins + kLate);
            const bool atNight = t > kNightBegins || t <= kLate;
            if (r.onDuty) {
                if (r.position != m.workTeam || !atDuty) Fault(day, t, "on duty", r.position);
                day.duty = true;
            } else if (r.position == kNightRoutine) {
                if (!atNight) Fault(day, t, "in the night routine");
                day.night = true;
            } else if (r.position >= 1 && r.position <= 7) {
                if (!atLeisure) Fault(day, t, "at leisure", r.position);
                day.leisure = true;
            } else if (r.position != kSleepRoutine) {
                Fault(day, t, "in leisure routine", r.position);
            }
            if (t == kMidDuty) {
                day.atWork = LocationOf(ch) == kTeamWorkLocation[m.workTeam];
                if (!day.atWork) Fault(day, t, "not at work but in Location", LocationOf(ch));
            }
            if (t == kInBed) {
                day.inBed = LocationOf(ch) == m.home &&
                            ch.figure.wantedAnimation == FigureAnimation::kLying;
                if (!day.inBed) Fault(day, t, "not lying at home but in Location", LocationOf(ch));
            }
        }
    }

    // Before the tick that ends an hour: what each crew member's needs must become.
    void BeforeHour() {
        for (const demo_crew::DemoCrewMember& m : demo_crew::kDemoCrew) {
            const Character& ch = g_CrewState.characters[m.index];
            std::int32_t tired = ch.tiredness, mood = ch.mood;
            if (OwnTime(ch.shift) <= kDutyEnds) {
                if (tired < 220) tired += 20;
            } else if (ch.figure.wantedAnimation == FigureAnimation::kLying) {
                tired = std::max(tired - 40, 0);
            } else if (tired < 220) {
                tired += 5;
            }
            if (mood > -110) mood -= 10;
            m_needs[m.index] = {tired, mood};
        }
    }
    void AfterHour(int hour) {
        for (const demo_crew::DemoCrewMember& m : demo_crew::kDemoCrew) {
            const Character& ch = g_CrewState.characters[m.index];
            const auto [tired, mood] = m_needs[m.index];
            if (ch.tiredness != tired || ch.mood != mood)
                Fault(m_days[m.index], hour,
                      "hour's needs (tiredness, mood) " + std::to_string(ch.tiredness) + ", " +
                          std::to_string(ch.mood) + " instead of " + std::to_string(tired) + ", " +
                          std::to_string(mood));
        }
    }

    const Day& DayOf(std::int32_t c) { return m_days[c]; }

private:
    static void Fault(Day& day, std::int32_t t, const std::string& what, std::int32_t n = -1) {
        // One line of each kind is enough to see what went wrong.
        const std::string line = what + (n >= 0 ? " " + std::to_string(n) : "");
        for (const std::string& f : day.faults)
            if (f.find(what) != std::string::npos) return;
        day.faults.push_back(line + " at " + std::to_string(t));
    }

    std::map<std::int32_t, RoutineAt> m_routines;
    std::map<std::int32_t, Day> m_days;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> m_needs;
};

// The crew's sections of the saved game (Activities, crew, facts, scripts) and the clock's
// words, written into a zeroed buffer, as a 64-bit FNV-1a checksum.
std::uint64_t SectionsChecksum() {
    std::vector<std::uint8_t> buffer(kSectionsBytes, 0);
    g_SaveStream.Open(buffer.data(), kSectionsBytes);
    SaveActivities();
    SaveCrew(g_CrewState);
    SaveFacts();
    SaveScripts();
    const GameClock& c = g_GameClock;
    for (const std::int32_t word :
         {c.days, c.hours, c.minutes, c.seconds, c.units, c.dayParity, c.unitOfDay})
        g_SaveStream.WriteU32(static_cast<std::uint32_t>(word));
    EXPECT_FALSE(g_SaveStream.Failed());
    std::uint64_t sum = 14695981039346656037ull;
    for (std::uint32_t i = 0; i < g_SaveStream.Cursor(); ++i)
        sum = (sum ^ buffer[i]) * 1099511628211ull;
    g_SaveStream.Open(nullptr, 0);
    return sum;
}

std::string SumsText(const std::vector<std::uint64_t>& sums) {
    std::string text;
    for (std::size_t h = 0; h < sums.size(); ++h) {
        char line[48];
        std::snprintf(line, sizeof line, "hour %zu %016llx\n", h + 1,
                      static_cast<unsigned long long>(sums[h]));
        text += line;
    }
    return text;
}

class CrewDay : public NumberedDemo {
protected:
    // The blank pair (the routines without the story) in place of the story's scripts.
    void SetUp() override {
        NumberedDemo::SetUp();
        list.assign(std::begin(ResourceIdList), std::end(ResourceIdList));
        list[101] = 0x460001;
        list[102] = 0x460002;
        Qeb_RSRC::ReleaseAll();
        Qeb_RSRC::Shutdown();
        Qeb_RSRC::InstallResourceList(list.data());
        ASSERT_EQ(Qeb_RSRC::InitialiseResourceList(), 183);
    }
    ~CrewDay() override { Qeb_RSRC::InstallResourceList(nullptr); }

    // A new game ticked for the hours (watched when a watch is given); the checksum after each.
    std::vector<std::uint64_t> Run(int hours, CrewWatch* watch) {
        g_SaveBufferSection = -1;
        // A new game keeps what the station systems hold for the program's run (their cycle's
        // frame, the first-run damage done): a fresh run starts them as the program's start does.
        ResetProgramRunForTest();
        StartWorld();
        std::vector<std::uint64_t> sums;
        for (int h = 0; h < hours; ++h) {
            for (std::uint32_t t = 0; t < kTicksPerHour; ++t) {
                if (watch && (g_GameFrameCounter + 1) % kTicksPerHour == 0) watch->BeforeHour();
                WorldTick();
                if (watch && g_GameFrameCounter % kFramesPerClockUnit == 0) watch->Unit();
            }
            if (watch) watch->AfterHour(h + 1);
            sums.push_back(SectionsChecksum());
        }
        StopWorld();
        return sums;
    }

    std::vector<ResourceId> list;
    plat::testing::VirtualClock clock;
};

TEST_F(CrewDay, TheDemoCrewLiveADayAlikeInEveryRun) {
    CrewWatch watch;
    const std::vector<std::uint64_t> day = Run(kHours, &watch);
    for (const demo_crew::DemoCrewMember& m : demo_crew::kDemoCrew) {
        SCOPED_TRACE(testing::Message() << "character " << int{m.index});
        const Day& d = watch.DayOf(m.index);
        EXPECT_TRUE(d.duty && d.leisure && d.night) << "duty, leisure and night";
        EXPECT_TRUE(d.atWork && d.inBed);
        for (const std::string& fault : d.faults)
            ADD_FAILURE() << fault;
        EXPECT_GE(FactsOfType(g_CrewState.characters[m.index], kFactItemAt), 1)
            << "where items lie, learned by seeing them";
    }

    EXPECT_EQ(w.Errors(), "");

    // The committed checksums.
    const kalv::test::GoldenSettings settings = kalv::test::DefaultGoldenSettings();
    const std::filesystem::path golden =
        settings.goldenFolder.parent_path() / "crew" / "crew_day.sums";
    EXPECT_TRUE(kalv::test::MatchesGoldenText(SumsText(day), golden, settings));

    // A fresh new game in the same process runs its first hours alike.
    const std::vector<std::uint64_t> again = Run(kRerunHours, nullptr);
    for (int h = 0; h < kRerunHours; ++h)
        EXPECT_EQ(again[static_cast<std::size_t>(h)], day[static_cast<std::size_t>(h)])
            << "hour " << h + 1;
}

} // namespace
} // namespace demo_test
