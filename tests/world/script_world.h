// A small world for the script machine's tests: scripts assembled from text and attached as
// the loaded script file, the crew at known places, the items cleared, and helpers that read
// the trigger lists and step the running scripts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cleared_records.h"
#include "crew/character.h"
#include "crew/crew_pending_record.h"
#include "crew/script_machine.h"
#include "crew/script_queries.h"
#include "testkit/script_assembler.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/world_objects.h"
#include "world/world_state.h"

namespace script_test {

class ScriptWorld : public ::testing::Test {
protected:
    ScriptWorld() {
        for (std::int32_t c = 0; c < kCharacterCount; ++c) {
            ClearCharacter(g_CrewState.characters[c], c);
            g_CrewState.characters[c].position.Set(100, 100, 40, 5);
            std::fill(PersonalBlock(c), PersonalBlock(c) + kPersonalBlockBytes, std::uint8_t{0});
        }
        // The names the world keeps in the records stay; the rest starts cleared, and the
        // records are put back as they were when the test ends.
        std::copy(std::begin(g_ItemKinds), std::end(g_ItemKinds), savedKinds);
        std::copy(std::begin(g_Locations), std::end(g_Locations), savedLocations);
        for (ItemKind& k : g_ItemKinds)
            k = ItemKind{.name = k.name};
        for (ItemInstance& i : g_ItemInstances) {
            i = ItemInstance();
            i.SetHolder(kUnusedFloor);
        }
        for (Location& l : g_Locations)
            l = Location{.name = l.name};
        BuildItemChains();
        ClearWorldFlags();
        g_EndingNumber = 0;
        crew_pending::ClearEventTrace();
    }
    ~ScriptWorld() override {
        ReleaseScriptFile();
        std::copy(std::begin(savedKinds), std::end(savedKinds), g_ItemKinds);
        std::copy(std::begin(savedLocations), std::end(savedLocations), g_Locations);
    }

public:
    // Assembles the source (failing the test on an error) and makes it the loaded file.
    void Load(const std::string& source) {
        scripts = kalv::testkit::AssembleScripts(source);
        ASSERT_EQ(scripts.error, "") << "line " << scripts.errorLine;
        bytes = scripts.scriptOut;
        AttachScriptFile(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    std::int32_t N(const std::string& name) const { return scripts.numbers.at(name); }
    std::uint32_t H(const std::string& name) const { return GetScript(N(name)); }

    static std::vector<std::int32_t> List(const ScriptTrigger* head) {
        std::vector<std::int32_t> out;
        for (; head != nullptr && out.size() < 900; head = head->next)
            out.push_back(ScriptNumberOf(head));
        return out;
    }
    static std::vector<std::int32_t> Running() {
        std::vector<std::int32_t> out;
        for (ScriptInfo* r = ResolveScriptRef(RunningScripts()); r != nullptr && out.size() < 200;
             r = ResolveScriptRef(r->next))
            out.push_back(ScriptNumberOf(r->header));
        return out;
    }
    static void Frames(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i)
            StepScripts();
    }
    static std::uint32_t Global(std::int32_t i) { return g_ScriptGlobals[i]; }

protected:
    ItemKind savedKinds[kItemKindCount];
    Location savedLocations[kLocationCount];
    kalv::testkit::AssembledScripts scripts;
    std::vector<std::uint8_t> bytes;
};

inline constexpr std::uint32_t Int(std::uint32_t v) {
    return Tagged(VK_INT, v);
}

} // namespace script_test
