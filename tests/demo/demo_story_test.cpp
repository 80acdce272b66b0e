// The demo story on the demo CD: SCRIPT.OUT loads with its scripts and routines on their lists,
// the blank pair holds the routines only, and the story clock opens the Airlock after 20 game
// seconds.
#include <iterator>
#include <vector>

#include "crew/character.h"
#include "crew/script_events.h"
#include "crew/script_machine.h"
#include "demo_world.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/world_objects.h"
#include "world/world_state.h"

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

// Engineer Gunny's part of the story: weak and lying down from the start; a talk the player opens
// with him makes the First Aid kit known; the kit given to him ends the game into ending 1, while
// without it the story clock ends it into ending 2 after 10 game minutes.
TEST_F(DemoStory, GunnyAsksForTheKitAndItsGiftOrTheClockEndsTheGame) {
    constexpr std::int32_t kGunny = 14, kKit = 158, kSecondsToEnd = 600;
    Character& gunny = g_CrewState.characters[kGunny];
    const auto fire = [](std::int32_t event, std::initializer_list<TaggedValue> values) {
        FireScriptEvent(g_CrewState, event, values.begin(),
                        static_cast<std::int32_t>(values.size()));
        StepScripts();
    };
    const auto seconds = [&](std::int32_t n) {
        for (std::int32_t s = 0; s < n; ++s)
            fire(kEventSecond, {});
    };
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "the kit given" : "no kit");
        ASSERT_EQ(LoadScriptFile(), 1);
        g_EndingNumber = 0;
        g_ItemKinds[kKit].known = 0;
        fire(kEventGameStart, {});
        EXPECT_EQ(gunny.condition, 1);
        fire(kEventTalkStart, {{TaggedKind::kCharacter, 0},
                               {TaggedKind::kLocation, 199},
                               {TaggedKind::kCharacter, kGunny}});
        EXPECT_EQ(g_ItemKinds[kKit].known, 1);
        if (given) {
            // His thanks and the computer's closing line are said before the game ends.
            fire(kEventItemGiven, {{TaggedKind::kItem, kKit},
                                   {TaggedKind::kLocation, 199},
                                   {TaggedKind::kCharacter, kGunny},
                                   {TaggedKind::kCharacter, 0},
                                   {TaggedKind::kItem, 60}});
            for (int frame = 0; frame < 600 && g_EndingNumber == 0; ++frame)
                StepScripts();
            EXPECT_EQ(gunny.condition, 0);
            EXPECT_EQ(g_EndingNumber, 1);
            g_EndingNumber = 0;
        }
        seconds(kSecondsToEnd - 1);
        EXPECT_EQ(g_EndingNumber, 0);
        seconds(1);
        EXPECT_EQ(g_EndingNumber, given ? 0 : 2);
        ReleaseScriptFile();
    }
}

} // namespace
} // namespace demo_test
