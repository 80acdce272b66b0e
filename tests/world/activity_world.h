// The walkers' decks with an empty Activity pool, cleared items and the clock at the game's
// start, for the Activity handlers' tests: orders are queued for a character and its queue is
// stepped as the crew step does it, with its walker moving on between the steps.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "crew/activities.h"
#include "crew/script_machine.h"
#include "testkit/script_assembler.h"
#include "walker_world.h"
#include "world/game_clock.h"
#include "world/items.h"

namespace world_test {

// The walkers' dock; Location 22 lies in its cell 3 on place 2, at (1000, 1000).
inline constexpr std::int32_t kDock = 3;
inline constexpr std::int32_t kCell3 = kDock << 8 | 3;

class ActivityWorld : public WalkerWorld {
protected:
    ActivityWorld() {
        InitActivityPool();
        g_GameClock = GameClock();
        // The dock's other Locations: 20 in cell 7 on place 7, 21 in cell 8 on place 4.
        g_Locations[20].deck = kDock;
        g_Locations[20].cell = 7;
        g_Locations[20].place = 7;
        g_Locations[21].deck = kDock;
        g_Locations[21].cell = 8;
        g_Locations[21].place = 4;
        std::copy(std::begin(g_ItemKinds), std::end(g_ItemKinds), savedKinds);
        for (ItemKind& k : g_ItemKinds)
            k = ItemKind{.name = k.name};
        for (ItemInstance& i : g_ItemInstances) {
            i = ItemInstance();
            i.SetHolder(kUnusedFloor);
        }
        BuildItemChains();
    }
    ~ActivityWorld() override {
        ReleaseScriptFile();
        std::copy(std::begin(savedKinds), std::end(savedKinds), g_ItemKinds);
        g_GameClock = GameClock();
    }

public:
    // Queues an Activity for the actor (its first when the queue is empty); its index.
    static std::uint16_t Order(std::int32_t type, std::int32_t actor, std::int32_t a,
                               std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0,
                               std::int32_t routine = 0, std::int32_t other = 0) {
        ActivitySpec spec;
        spec.type = type;
        spec.actor = actor;
        spec.other = other;
        spec.targetA = a;
        spec.targetB = b;
        spec.targetC = c;
        spec.targetD = d;
        const std::uint16_t at = CreateActivity(spec, 3, routine);
        EXPECT_LT(at, kActivityPoolSize) << "refused";
        return at;
    }
    static Activity& Record(std::uint16_t at) { return g_ActivityPool.records[at & 0xFF]; }

    // One activity step of the character's queue, then the eight frames of walking until its
    // next step.
    static void Step(Character& ch) {
        if (ch.activityHead != kNoActivity) StepActivities(ch.activityHead);
        for (std::int32_t f = 0; f < 8; ++f)
            if (ch.walker.flags & WalkerFlag::kWalking) StepWalker(ch);
    }
    // Steps until the queue is empty or the steps run out; the steps taken.
    static std::int32_t StepUntilDone(Character& ch, std::int32_t steps) {
        std::int32_t n = 0;
        for (; n < steps && ch.activityHead != kNoActivity; ++n)
            Step(ch);
        return n;
    }

protected:
    // Assembles the scripts and makes them the loaded file.
    void LoadScripts(const std::string& source) {
        assembled = kalv::testkit::AssembleScripts(source);
        ASSERT_EQ(assembled.error, "") << "line " << assembled.errorLine;
        scriptBytes = assembled.scriptOut;
        AttachScriptFile(scriptBytes.data(), static_cast<std::uint32_t>(scriptBytes.size()));
    }

    ItemKind savedKinds[kItemKindCount];
    kalv::testkit::AssembledScripts assembled;
    std::vector<std::uint8_t> scriptBytes;
};

} // namespace world_test
