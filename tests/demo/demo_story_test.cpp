// The demo story on the demo CD: SCRIPT.OUT loads with its scripts and routines on their lists,
// the blank pair holds the routines only, and the story clock opens the Airlock after 20 game
// seconds.
#include <iterator>
#include <vector>

#include "crew/script_machine.h"
#include "demo_world.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/world_objects.h"

namespace demo_test {
namespace {

constexpr std::int32_t kAirlock = 181;

std::int32_t Length(const ScriptTrigger* head) {
    std::int32_t n = 0;
    for (; head != nullptr && n < 1000; head = head->next)
        ++n;
    return n;
}

class DemoStory : public NumberedDemo {
protected:
    ~DemoStory() override { ReleaseScriptFile(); }
};

TEST_F(DemoStory, TheStoryLoadsWithItsRoutinesAndOpensTheAirlockAfterTwentySeconds) {
    for (ItemKind& k : g_ItemKinds)
        k.scripts = nullptr;
    ASSERT_EQ(LoadScriptFile(), 1);
    EXPECT_EQ(w.Errors(), "");
    EXPECT_EQ(Length(GlobalScripts()), 2);
    EXPECT_EQ(Length(g_ItemKinds[212].scripts), 2);
    EXPECT_EQ(Length(g_Locations[176].scripts), 2);
    EXPECT_EQ(Length(g_DutyRoutines), 23);
    EXPECT_EQ(Length(g_LeisureRoutines), 10);

    const std::uint8_t flags = g_Locations[kAirlock].flags;
    g_Locations[kAirlock].flags = LocationFlag::kLocked;
    FireScriptWords(25, nullptr);
    StepScripts();
    for (int second = 1; second <= 20; ++second) {
        EXPECT_TRUE(g_Locations[kAirlock].flags & LocationFlag::kLocked) << second;
        FireScriptWords(26, nullptr);
        for (int frame = 0; frame < 30; ++frame)
            StepScripts();
    }
    EXPECT_FALSE(g_Locations[kAirlock].flags & LocationFlag::kLocked);
    EXPECT_TRUE(g_Locations[kAirlock].flags & LocationFlag::kKnown);
    g_Locations[kAirlock].flags = flags;
}

TEST_F(DemoStory, TheBlankPairHoldsTheRoutinesOnly) {
    std::vector<ResourceId> list(std::begin(ResourceIdList), std::end(ResourceIdList));
    list[101] = 0x460001;
    list[102] = 0x460002;
    Qeb_RSRC::ReleaseAll();
    Qeb_RSRC::Shutdown();
    Qeb_RSRC::InstallResourceList(list.data());
    Qeb_RSRC::InitialiseResourceList();
    ASSERT_EQ(LoadScriptFile(), 1);
    EXPECT_EQ(w.Errors(), "");
    EXPECT_EQ(GlobalScripts(), nullptr);
    EXPECT_EQ(Length(g_DutyRoutines), 23);
    EXPECT_EQ(Length(g_LeisureRoutines), 10);
    Qeb_RSRC::InstallResourceList(nullptr);
}

} // namespace
} // namespace demo_test
