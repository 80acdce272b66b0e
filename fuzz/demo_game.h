// A new game on the demo set for the world's and the crew's fuzz targets: the demo's world files
// (decks, routes, item, Location and character tables, story, figures, jobs, phrases and the
// speech sprites) built once and written to drive C:, any of them replaced by an input's bytes,
// a new game started on them as the game starts one and ticked on a virtual clock, and all it
// made let go again, so that every input starts from the same state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_broker.h"
#include "core/resource_manager.h"
#include "core/resource_types.h"
#include "crew/character.h"
#include "crew/script_machine.h"
#include "fuzz_input.h"
#include "plat/testing/clock.h"
#include "plat/testing/files.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/port_fixture.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "support/child_process.h"
#include "support/resource_test_support.h"
#include "testkit/ctr_writer.h"
#include "testkit/demo/demo_set.h"
#include "world/game_clock.h"
#include "world/new_game_tables.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_setup.h"
#include "world/world_state.h"

namespace kalv::fuzz {

namespace demo = kalv::testkit::demo;

// The demo set's world files by child file (the id's high word) and entry number, built once.
inline const std::map<std::uint32_t, std::map<std::uint16_t, kalv::testkit::CtrEntry>>&
DemoWorldFiles() {
    static const auto files = [] {
        demo::DemoSet set;
        demo::AddSprites(set);
        demo::AddWorld(set);
        return set.Files();
    }();
    return files;
}

// The demo's bytes of a numbered file (the game's own resource list), or of a resource id.
inline kalv::testkit::Bytes DemoResource(ResourceId id) {
    const auto& files = DemoWorldFiles();
    const auto child = files.find(id >> 16);
    if (child == files.end()) return {};
    const auto entry = child->second.find(static_cast<std::uint16_t>(id & 0xFFFF));
    return entry == child->second.end() ? kalv::testkit::Bytes{} : entry->second.data;
}
inline kalv::testkit::Bytes DemoFile(std::int32_t numberedFile) {
    return DemoResource(ResourceIdList[numberedFile]);
}

// The input's parts (fuzz_input.h) in place of these numbered files, in order; a missing or
// empty part leaves the demo's file.
inline std::map<ResourceId, kalv::testkit::Bytes>
ReplacedFiles(const std::uint8_t* data, std::size_t size, const std::vector<std::int32_t>& files) {
    std::map<ResourceId, kalv::testkit::Bytes> replaced;
    const std::vector<kalv::testkit::Bytes> parts = SplitParts(data, size);
    for (std::size_t i = 0; i < parts.size() && i < files.size(); ++i)
        if (!parts[i].empty()) replaced[ResourceIdList[files[i]]] = parts[i];
    return replaced;
}

// The demo's child files on drive C: (C<n>.CTR for child file n), written once for the process.
class DemoDrive {
public:
    static DemoDrive& Get() {
        static DemoDrive drive;
        return drive;
    }
    // Writes the child file with these entries in place of the demo's (as R<n>.CTR); answers
    // its name.
    std::string WriteChild(std::uint32_t file,
                           const std::map<std::uint16_t, kalv::testkit::CtrEntry>& entries) {
        const std::string name = "R" + std::to_string(file) + ".CTR";
        Child(entries).Save(m_folder.File(name));
        return name;
    }
    // Writes the root file over the children, the replaced ones under their names.
    void WriteRoot(const std::map<std::uint32_t, std::string>& replaced) {
        kalv::testkit::CtrWriter root;
        root.Add("ROOT", ResourceType::kBinary, {0});
        for (std::uint32_t file = 1; file <= m_lastFile; ++file) {
            const auto r = replaced.find(file);
            root.AddChild("C:\\" +
                          (r != replaced.end() ? r->second : "C" + std::to_string(file) + ".CTR"));
        }
        root.Save(m_folder.File("ROOT.CTR"));
    }

private:
    DemoDrive() {
        for (const auto& [file, entries] : DemoWorldFiles()) {
            Child(entries).Save(m_folder.File("C" + std::to_string(file) + ".CTR"));
            m_lastFile = std::max(m_lastFile, file);
        }
        // The game's list names child files up to 0x73; those the world files leave out are
        // empty.
        for (std::uint32_t file = 1; file <= 0x73; ++file)
            if (!DemoWorldFiles().count(file))
                kalv::testkit::CtrWriter().Save(m_folder.File("C" + std::to_string(file) + ".CTR"));
        m_lastFile = std::max<std::uint32_t>(m_lastFile, 0x73);
        m_drives.Map('C', m_folder.Path());
    }
    // Entries before a given one take its type, as on the demo CD.
    static kalv::testkit::CtrWriter
    Child(const std::map<std::uint16_t, kalv::testkit::CtrEntry>& entries) {
        kalv::testkit::CtrWriter child;
        std::uint16_t number = 1;
        for (const auto& [at, entry] : entries) {
            for (; number < at; ++number)
                child.Add(demo::FillerEntry(entry.type, number));
            child.Add(entry);
            number = static_cast<std::uint16_t>(at + 1);
        }
        return child;
    }

    kalv::test::TempFolder m_folder;
    plat::testing::TestDrives m_drives;
    std::uint32_t m_lastFile = 0;
};

// One input's game: the demo's files with the given resources replaced, the resource manager
// over them with the game's resource list, and a new game started at the demo's start.
class DemoGame {
public:
    explicit DemoGame(const std::map<ResourceId, kalv::testkit::Bytes>& replaced) {
        DemoDrive& drive = DemoDrive::Get();
        std::map<std::uint32_t, std::map<std::uint16_t, kalv::testkit::CtrEntry>> children;
        for (const auto& [id, bytes] : replaced) {
            const std::uint32_t file = id >> 16;
            if (!children.count(file)) {
                const auto found = DemoWorldFiles().find(file);
                children[file] = found != DemoWorldFiles().end()
                                     ? found->second
                                     : std::map<std::uint16_t, kalv::testkit::CtrEntry>{};
            }
            kalv::testkit::CtrEntry& entry = children[file][static_cast<std::uint16_t>(id)];
            entry.name = entry.name.empty() ? "FUZZED" : entry.name;
            entry.type = ResourceType::kBinary;
            entry.data = bytes;
        }
        std::map<std::uint32_t, std::string> names;
        for (const auto& [file, entries] : children)
            names[file] = drive.WriteChild(file, entries);
        drive.WriteRoot(names);
        m_opened = m_library.manager->Open({"C:\\ROOT.CTR", 0}, 0, 0) != 0;
        if (!m_opened) return;
        Qeb_RSRC::InstallResourceList(nullptr);
        Qeb_RSRC::InitialiseResourceList();
        SetupMM(kSectionsBytes);
        g_SaveBufferSection = -1;
        StartWorld();
        m_started = true;
    }
    ~DemoGame() {
        if (m_started) StopWorld();
        ResetGameClock();
        g_StartOverride = StartPositionOverride();
        g_WorldHold = kWorldRuns;
        g_EndingNumber = 0;
        CloseTextSystem();
        FreeZTable();
        FreePrimitiveBuffers();
        ReleaseScriptFile();
        Qeb_RSRC::ReleaseAll();
        Qeb_RSRC::Shutdown();
        Qeb_RSRC::InstallResourceList(nullptr);
        ResetBuffer();
        // KALV_FUZZ_SHOW_LOG=1 shows the lines the game wrote on its error and debug streams,
        // to see what it made of an input.
        if (std::getenv("KALV_FUZZ_SHOW_LOG") != nullptr) {
            cerr->Flush();
            cdebug->Flush();
            std::fputs(m_library.streams.error.Text().c_str(), stderr);
            std::fputs(m_library.streams.debug.Text().c_str(), stderr);
        }
    }
    DemoGame(const DemoGame&) = delete;
    DemoGame& operator=(const DemoGame&) = delete;

    bool Started() const { return m_started; }
    // Ticks the world as the game processor does, a frame at a time, until the story ends.
    void Tick(std::int32_t frames) {
        for (std::int32_t i = 0; i < frames && m_started && g_EndingNumber == 0; ++i) {
            WorldTick();
            m_clock.Advance(33);
        }
    }

private:
    static constexpr std::int32_t kSectionsBytes = 0x200000;

    // The library's memory and streams and a current resource manager, made first and let go
    // last.
    struct Library {
        Library() {
            RegisterResourceClasses();
            holder.SetCurrent(nullptr);
        }
        ~Library() {
            manager->Close();
            holder.Drop();
            delete manager;
            UnregisterResourceClasses();
        }
        Library(const Library&) = delete;
        Library& operator=(const Library&) = delete;

        kalv::test::LibraryHeap heap{0x400000, 1024};
        kalv::test::LibraryStreams streams;
        CVezRes* manager = new CVezRes;
        CVezResHolder holder{CMemBroker::HandleOf(manager)};
    };

    port_test::AsyncSwitch m_sync{false};
    plat::testing::VirtualClock m_clock;
    Library m_library;
    kalv::test::CurrentDriver<kalv::test::FakeImageDriver> m_graphics{g_hPrimaryDriver};
    kalv::test::CurrentDriver<kalv::test::FakeSoundDriver> m_sound{g_hSoundDriver};
    bool m_opened = false;
    bool m_started = false;
};

} // namespace kalv::fuzz
