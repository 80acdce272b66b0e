// The demo crew's routines through their day, in the script assembler's readable form: the
// on-duty routine of each work team, the leisure routines, the night and the forced sleep.
#include <string>

#include "testkit/demo/demo_set.h"

namespace kalv::testkit::demo {

namespace {

// The own time of day at which duty ends and the night begins (a day is 34,560 units).
constexpr int kDutyEnds = 17280;
constexpr int kNightBegins = 28800;
// Orders carried out at a Location's place: how long to stay there (the stay counts in steps of
// 15/4 a unit of the order, 480 about eight game minutes), and a pose lying down (animation 5)
// for ten game minutes (240 units).
constexpr int kStay = 480;
constexpr int kLieDown = 5;
constexpr int kLieUnits = 240;

// The Location where the work team of each on-duty position works in the demo: the Stores
// (team 0), the Workshop (team 1), Dock Control (team 2), Geodome 2's terminal room (team 5) and
// Sickbay (team 11); at the other positions no demo team works, and they send the character
// home.
int WorkLocation(int position) {
    switch (position) {
    case 0:
        return 125;
    case 1:
        return 124;
    case 2:
        return 2;
    case 5:
        return 53;
    case 11:
        return 65;
    default:
        return -1;
    }
}

// Where each leisure routine 1..7 spends the evening: the Docking Bay, home, Sickbay, the
// Workshop, the Stores, Dock Control, home (-1).
constexpr int kLeisurePlace[8] = {0, 176, -1, 65, 124, 125, 2, -1};

// A Location term, or the owner's home (its personal byte 5) when `location` is -1.
std::string Place(int location) {
    return location < 0 ? std::string("asloc(prop(owner, 5))") : "loc " + std::to_string(location);
}

// Orders the owner to the place of a Location (type 10) and waits until it has stayed there.
std::string StayAt(int location, int stay) {
    return "    order 1, owner, 10, " + Place(location) + ", 0, " + std::to_string(stay) + "\n";
}

// On duty the character works at its team's Location until its own time passes the end of
// duty, then picks a leisure routine.
std::string DutyRoutine(int position) {
    return "routine duty " + std::to_string(position) + " duty" + std::to_string(position) +
           "\n  until owntime(owner) > time " + std::to_string(kDutyEnds) + "\n" +
           StayAt(WorkLocation(position), kStay) + "  end\n  leisure owner, leisurepick\nend\n";
}

// At leisure the character goes to its routine's room (or home) until the night, then goes to
// bed.
std::string LeisureRoutine(int position) {
    return "routine leisure " + std::to_string(position) + " leisure" + std::to_string(position) +
           "\n  until owntime(owner) > time " + std::to_string(kNightBegins) + "\n" +
           StayAt(kLeisurePlace[position], kStay) + "  end\n  leisure owner, 8\nend\n";
}

// Leisure position 0 is where a routine that ends falls back to: it gives the character the
// routine of its own time of day.
const char kChooseByTime[] = R"(
routine leisure 0 bytime
  if owntime(owner) <= time 17280
    duty owner, team(owner)
  end
  if owntime(owner) <= time 28800
    leisure owner, leisurepick
  end
  leisure owner, 8
end
)";

// The night: home to bed, lying down until the character's day begins again (its own time wraps
// to 0), then to its work team's routine.
std::string NightRoutine() {
    return "routine leisure 8 night\n" + StayAt(-1, 0) + "  until owntime(owner) < time " +
           std::to_string(kNightBegins) + "\n    order 1, owner, 19, " + std::to_string(kLieDown) +
           ", " + std::to_string(kLieUnits) + "\n  end\n  duty owner, team(owner)\nend\n";
}

// Too tired to go on: home and lie down for an hour. While the character stays that tired the
// routine starts again at every activity step, so one that is home lies down at once. Its end
// falls back to the routine of the time of day.
std::string SleepRoutine() {
    return "routine leisure 9 sleep\n  if where(owner) != asloc(prop(owner, 5))\n" + StayAt(-1, 0) +
           "  end\n  order 1, owner, 19, " + std::to_string(kLieDown) + ", 1440\nend\n";
}

} // namespace

std::string DemoRoutines() {
    std::string source;
    // Work teams 0..30 reach the on-duty positions 0..22.
    for (int position = 0; position <= 22; ++position)
        source += DutyRoutine(position);
    source += kChooseByTime;
    for (int position = 1; position <= 7; ++position)
        source += LeisureRoutine(position);
    source += NightRoutine();
    source += SleepRoutine();
    return source;
}

} // namespace kalv::testkit::demo
