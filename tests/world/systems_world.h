// The station systems' test world: a SCHEMO.DAT written by the test kit (and the header-only
// SCEMATIC.PSX) as numbered files 104 and 103, the machines' item instances in place at full
// condition, a fresh program run, and the game's decay settings; loaded as a new game loads
// them. Each test builds the network that shows its case.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crew/character.h"
#include "port/game_random.h"
#include "port_fixture.h"
#include "shell/game_config.h"
#include "testkit/jobs_writer.h"
#include "testkit/routing_writer.h"
#include "testkit/station_systems.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/job_items.h"
#include "world/jobs.h"
#include "world/route_data.h"
#include "world/screen_effects.h"
#include "world/station_systems.h"

namespace world_test {

namespace tk = kalv::testkit;

// A network of plain machines of class 0 on the always-on entry (level 8), each with output 0
// (machine 28 at 128, so that no breakdown floor rises), none of them in the processing order,
// no consumers.
inline tk::SystemsDescription PlainNetwork() {
    tk::SystemsDescription d;
    d.machines[28].output = 128;
    d.gridBytes[36] = 0x80;
    d.priorities = {36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36};
    return d;
}

// The machines' rooms: deck 3's route places 0 and 1, in cells 5 and 6.
inline tk::RoutingDescription MachineRooms() {
    tk::RoutingDescription routes;
    routes.points = {{0, 0}, {1000, 0}};
    tk::RoutingGraphDescription& deck = routes.graphs[3].emplace();
    deck.nodeCount = 2;
    deck.links.push_back(tk::LinkInCell(0, 1, {0, 1}, 5));
    deck.places = {{0, 5}, {1, 6}};
    deck.cellLocations.assign(25, 255); // deck 3's cells
    return routes;
}

// Every machine's job worked at one of them: job j at place j % 2 of deck 3.
inline tk::Bytes MachineJobs() {
    tk::JobsWriter jobs;
    for (std::uint16_t j = 0; j <= kLastItemJob; ++j)
        jobs.jobs.push_back({{static_cast<std::uint16_t>(j % 2), 0, 3}});
    return jobs.Build().value_or(tk::Bytes{});
}

class SystemsWorld {
public:
    explicit SystemsWorld(const tk::SystemsDescription& d)
        : SystemsWorld(tk::WriteSystemsFile(d).bytes) {}
    explicit SystemsWorld(const tk::Bytes& schemo, bool withFile = true) {
        const std::optional<tk::WrittenRouting> routing = tk::WriteRouting(MachineRooms());
        EXPECT_TRUE(routing);
        files.Child(0, {schemo, tk::EmptySchematicFile(),
                        routing ? routing->bytes : tk::Bytes{}, MachineJobs()});
        if (withFile) ids[kSystemsFile] = MakeResourceId(1, 1);
        ids[kSchematicFile] = MakeResourceId(1, 2);
        ids[kRoutingFile] = MakeResourceId(1, 3);
        ids[kJobsFile] = MakeResourceId(1, 4);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        EXPECT_EQ(LoadRouting(), 1);
        EXPECT_EQ(LoadJobs(), 1);
        ResetProgramRunForTest();
        g_SystemsRun.firstDamageDone = true;
        g_MachineDecay = 100;
        g_MachineSkillBase = 3;
        g_MachineSkillEffect = 3;
        g_DecayDivisor = 4;
        g_ShipStatus = ShipStatusScreen();
        std::fill(std::begin(g_OperatorSkill), std::end(g_OperatorSkill), std::uint8_t{0});
        for (std::int32_t i = 0; i < kItemInstanceCount; ++i) {
            g_ItemInstances[i] = ItemInstance();
            g_ItemInstances[i].SetKind(static_cast<std::uint16_t>(i < 221 ? i : 0));
            g_ItemInstances[i].SetQuantity(100);
            g_ItemInstances[i].SetWorking(i <= kLastMachineInstance);
        }
        // The machines' job items lie nowhere until their machines go down.
        for (std::int32_t j = 0; j <= kLastItemJob; ++j)
            g_ItemInstances[kFirstJobItem + j].SetHolder(kUnusedFloor);
        for (Character& ch : g_CrewState.characters) {
            ch.tiredness = 0;
            ch.vitality = 0;
        }
        g_Effects = ScreenEffectState{};
        SeedGameRand(1);
        LoadSystemsData();
    }
    ~SystemsWorld() {
        FreeSystemsData();
        ResetProgramRunForTest();
        g_ShipState = ShipState();
        g_ShipStatus = ShipStatusScreen();
        g_MachineDecay = 100;
        g_DecayDivisor = 4;
        FreeJobs();
        FreeRouting();
        std::fill(std::begin(g_OperatorSkill), std::end(g_OperatorSkill), std::uint8_t{0});
        for (ItemInstance& item : g_ItemInstances)
            item = ItemInstance();
    }
    SystemsWorld(const SystemsWorld&) = delete;
    SystemsWorld& operator=(const SystemsWorld&) = delete;

    // Frames of the systems, as the HUD runs them.
    static void Frames(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i)
            UpdateSystems();
    }
    static void SetCondition(std::int32_t machine, std::int32_t condition) {
        g_ItemInstances[machine - 1].SetQuantity(condition);
    }
    // The jobs whose items lie on the floor of their rooms.
    static std::vector<std::int32_t> JobsOut() {
        std::vector<std::int32_t> out;
        for (std::int32_t j = 0; j <= kLastItemJob; ++j)
            if (g_ItemInstances[kFirstJobItem + j].FloorCell() != (kUnusedFloor & 0xFF))
                out.push_back(j);
        return out;
    }
    std::string Errors() { return files.Errors(); }
    std::string Output() { return files.world.streams.out.Text(); }

    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files;
    port_test::SectionsMemory memory;
    std::vector<ResourceId> ids = std::vector<ResourceId>(kNumberedFileCount, 0);
};

} // namespace world_test
