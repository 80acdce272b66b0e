// The station systems' test world: a SCHEMO.DAT written by the test kit (and the header-only
// SCEMATIC.PSX) as numbered files 104 and 103, the machines' item instances in place at full
// condition, a fresh program run, and the game's decay settings; loaded as a new game loads
// them. Each test builds the network that shows its case.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crew/character.h"
#include "port/game_random.h"
#include "port_fixture.h"
#include "shell/game_config.h"
#include "testkit/station_systems.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/screen_effects.h"
#include "world/station_systems.h"
#include "world/world_pending_record.h"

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

class SystemsWorld {
public:
    explicit SystemsWorld(const tk::SystemsDescription& d)
        : SystemsWorld(tk::WriteSystemsFile(d).bytes) {}
    explicit SystemsWorld(const tk::Bytes& schemo, bool withFile = true) {
        files.Child(0, {schemo, tk::EmptySchematicFile()});
        if (withFile) ids[kSystemsFile] = MakeResourceId(1, 1);
        ids[kSchematicFile] = MakeResourceId(1, 2);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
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
        for (Character& ch : g_CrewState.characters) {
            ch.tiredness = 0;
            ch.vitality = 0;
        }
        world_pending::g_PlacedJobs.clear();
        world_pending::g_RemovedJobs.clear();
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
        world_pending::g_PlacedJobs.clear();
        world_pending::g_RemovedJobs.clear();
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
    std::string Errors() { return files.Errors(); }
    std::string Output() { return files.world.streams.out.Text(); }

    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files;
    port_test::SectionsMemory memory;
    std::vector<ResourceId> ids = std::vector<ResourceId>(kNumberedFileCount, 0);
};

} // namespace world_test
