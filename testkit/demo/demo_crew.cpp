// The demo's character table: the player and the station's computer active, and six crew who
// live and work on the demo decks, with mixed feelings for the player and for each other.
#include "testkit/demo/demo_crew.h"
#include "port/numbered_data.h"
#include "testkit/character_table_writer.h"
#include "testkit/demo/demo_set.h"

namespace kalv::testkit::demo {

namespace {

constexpr std::uint32_t kCharacterTable = 0x4B0003;

CharacterTableWriter CrewTable() {
    CharacterTableWriter table;
    table.characters[0].active = 1;
    table.characters[1].active = 1;
    table.characters[1].type = 3;
    for (const demo_crew::DemoCrewMember& m : demo_crew::kDemoCrew) {
        CharacterRecord& c = table.characters[m.index];
        c.active = 1;
        c.type = m.type;
        c.group = m.group;
        c.rank = m.rank;
        c.precedence = m.precedence;
        c.home = m.home;
        c.shift = m.shift;
        c.workTeam = m.workTeam;
        c.relations[0] = m.towardsPlayer;
        c.secondDoingKind = m.secondDoingKind;
        c.secondDoingTopic = {m.secondDoingTopic, 0};
        c.bodyType = m.bodyType;
        c.costumeRow = m.costumeRow;
        c.tiredness = static_cast<std::uint8_t>(20 + 10 * m.group);
        c.skills[static_cast<std::size_t>(1 + m.group)] = 40;
    }
    // Among themselves: the doctor and the medtek get on, the chief and the sergeant do not.
    table.characters[4].relations[13] = 60;
    table.characters[13].relations[4] = 50;
    table.characters[3].relations[23] = -70;
    table.characters[23].relations[3] = -40;
    table.characters[14].relations[3] = 10;
    for (std::size_t g = 0; g < table.groups.size(); ++g)
        table.groups[g].ownIndex = static_cast<std::uint8_t>(g);
    return table;
}

} // namespace

void AddCrew(DemoSet& set) {
    set.Put(kCharacterTable, {"CHARS", ResourceType::kBinary, CrewTable().Build(), {}});
}

} // namespace kalv::testkit::demo
