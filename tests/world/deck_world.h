// The world a deck test runs in: decks written by the test kit (grids of 1000-unit rooms, each
// seeing itself and its neighbours, with box models for rooms, doors and scenery) placed at
// their numbered files beside the test route network as ROUTING.DAT and a SCRIPT.OUT without
// scripts, and a new game started on
// one of them through the world's own start.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/memory_broker.h"
#include "crew/character.h"
#include "crew/reply_text.h"
#include "crew/script_machine.h"
#include "figure_world.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/prim_records.h"
#include "port/render_list.h"
#include "port/sections.h"
#include "port_fixture.h"
#include "routing_world.h"
#include "support/resource_test_support.h"
#include "testkit/character_table_writer.h"
#include "testkit/deck_file_writer.h"
#include "testkit/item_table_writer.h"
#include "testkit/jobs_writer.h"
#include "testkit/model_writer.h"
#include "testkit/phrase_writer.h"
#include "testkit/script_assembler.h"
#include "testkit/station_systems.h"
#include "world/deck.h"
#include "world/items.h"
#include "world/jobs.h"
#include "world/new_game_tables.h"
#include "world/scene_cells.h"
#include "world/screen_effects.h"
#include "world/station_systems.h"
#include "world/walking.h"
#include "world/walking_detail.h"
#include "world/world_driver.h"
#include "world/world_globals.h"
#include "world/world_pending.h"
#include "world/world_setup.h"
#include "world/world_state.h"

namespace world_test {

// A move to another deck leaves its end to the game view, once the deck's resources are in;
// without a view the load is finished at once, as a move within the deck finishes it.
inline void MoveAndLoad(const Position& at) {
    MovePlayer(at);
    if (!g_DeckLoading) return;
    EndDeckLoading();
    RefreshScene();
    FinishDeckLoad();
    StartDeckArrival();
}

using kalv::testkit::Bytes;
using kalv::testkit::DeckDescription;
using kalv::testkit::DeckDoor;
using kalv::testkit::DeckObject;
using kalv::testkit::ModelDescription;

inline ModelDescription BoxOf(std::int16_t half, std::uint8_t shade) {
    std::array<kalv::testkit::BoxFace, 6> faces{};
    for (auto& f : faces)
        f = {shade, shade, shade, 0};
    return {{kalv::testkit::BoxModel(half, faces)}};
}

// A test deck: the deck's static cell count of rooms in rows of ten, 1000 units each, their
// room models, the deck's static model count of door models and four scenery models.
struct TestDeck {
    explicit TestDeck(std::int32_t deck) : number(deck) {
        std::vector<std::vector<kalv::testkit::DeckPoint>> rooms;
        for (std::int32_t c = 0; c < kDeckInfo[deck].cells; ++c) {
            const auto x = static_cast<std::int16_t>(1000 * (c % 10));
            const auto y = static_cast<std::int16_t>(1000 * (c / 10));
            rooms.push_back(kalv::testkit::RectangleRoom(x, y, static_cast<std::int16_t>(x + 1000),
                                                         static_cast<std::int16_t>(y + 1000)));
            roomModels.push_back(BoxOf(400, static_cast<std::uint8_t>(40 + c)));
        }
        description.cells = kalv::testkit::ConvexRooms(rooms);
        for (std::int32_t m = 0; m < kDeckInfo[deck].models; ++m)
            description.models.push_back(BoxOf(50, 200));
        for (int s = 0; s < 4; ++s)
            scenery.push_back(BoxOf(static_cast<std::int16_t>(30 + 10 * s), 100));
    }
    // The centre of cell c.
    static Position Centre(std::int32_t deck, std::int32_t c) {
        return {static_cast<std::int16_t>(1000 * (c % 10) + 500),
                static_cast<std::int16_t>(1000 * (c / 10) + 500), static_cast<std::uint16_t>(c),
                static_cast<std::uint8_t>(deck), 0};
    }

    std::int32_t number;
    DeckDescription description;
    std::vector<ModelDescription> roomModels;
    std::vector<ModelDescription> scenery;
};

class DeckWorld {
public:
    // Each deck's files in child `deck`, ROUTING.DAT in the child after the decks', the new
    // game's item and Location tables (and OBJECTS.PCK) in the child of their resource ids.
    DeckWorld() : files(kReplyListsChild + 1) {
        std::string error;
        const auto routes = tk::WriteRouting(TestRoutes(), &error);
        EXPECT_TRUE(routes) << error;
        // Beside it SCRIPT.OUT, a story without scripts, and JOBS.DAT with one job.
        const auto jobs = tk::JobsWriter{{{{0, 1, 3}}}}.Build(&error);
        EXPECT_TRUE(jobs) << error;
        // And a station of idle machines, SCHEMO.DAT, with the header-only SCEMATIC.PSX.
        kalv::testkit::SystemsDescription station;
        station.gridBytes[36] = 0x80;
        station.priorities.fill(36);
        if (routes)
            files.Child(kDeckCount,
                        {routes->bytes, Bytes(kScriptTableBytes, 0), jobs.value_or(Bytes{}),
                         kalv::testkit::WriteSystemsFile(station).bytes,
                         kalv::testkit::EmptySchematicFile()});
        // The children between hold nothing (the world asks for some of their ids).
        for (std::uint32_t c = kDeckCount + 1; c < kTablesChild; ++c)
            files.Child(c, {});
        ids[kRoutingFile] = MakeResourceId(kDeckCount + 1, 1);
        ids[kScriptFileNumber] = MakeResourceId(kDeckCount + 1, 2);
        ids[kJobsFile] = MakeResourceId(kDeckCount + 1, 3);
        ids[kSystemsFile] = MakeResourceId(kDeckCount + 1, 4);
        ids[kSchematicFile] = MakeResourceId(kDeckCount + 1, 5);
        // The figures' files in the child after ROUTING.DAT's.
        const std::vector<Bytes> figures = TestFigureFiles();
        files.Child(kDeckCount + 1, figures);
        for (std::size_t e = 0; e < figures.size(); ++e)
            ids[static_cast<std::size_t>(kFigureFileNumbers[e])] =
                MakeResourceId(kDeckCount + 2, static_cast<std::uint16_t>(e + 1));
    }
    ~DeckWorld() {
        StopWorld();
        EndDeckLoading();
        EndDeckArrival();
        FreeZTable();
        FreePrimitiveBuffers();
        ResetBuffer();
        g_StartOverride = StartPositionOverride();
        g_WorldHold = kWorldRuns;
        ResetGameClock();
    }
    DeckWorld(const DeckWorld&) = delete;
    DeckWorld& operator=(const DeckWorld&) = delete;

    // Writes the deck's five files (and answers the data file's bytes).
    Bytes Put(TestDeck& deck) {
        const kalv::testkit::DeckPack pack =
            kalv::testkit::WriteDeckPack(deck.roomModels, deck.scenery);
        deck.description.sceneryModels = pack.sceneryRanges;
        const std::optional<Bytes> data = kalv::testkit::WriteDeckFile(deck.description);
        EXPECT_TRUE(data.has_value());
        PutFiles(deck.number, data.value_or(Bytes{}), pack);
        return data.value_or(Bytes{});
    }
    void PutFiles(std::int32_t deck, const Bytes& data, const kalv::testkit::DeckPack& pack) {
        files.Child(static_cast<std::uint32_t>(deck),
                    {data, pack.pack, pack.database, pack.directory, pack.machine});
        for (std::int32_t k = 0; k < kDeckFilesPerDeck; ++k)
            ids[static_cast<std::size_t>(DeckDataFile(deck) + k)] = MakeResourceId(
                static_cast<std::uint32_t>(deck + 1), static_cast<std::uint16_t>(k + 1));
    }

    // Opens the files and starts a new game at the position. The item, Location and character
    // tables are the writers' unless a test gave other bytes.
    void Start(const Position& at) {
        if (itemTable.empty()) itemTable = items.Build();
        if (locationTable.empty()) locationTable = locations.Build();
        if (characterTable.empty()) characterTable = characters.Build();
        std::vector<Bytes> tables = {itemTable, locationTable, characterTable};
        if (!objects.models.empty()) {
            tables.push_back(objects.Build());
            ids[kObjectsPackFile] = MakeResourceId(kTablesChild + 1, 4);
        }
        files.Child(kTablesChild, tables);
        // The reply lists (resource 0x730001), empty unless the test wrote a phrase book; beside
        // them the phrase file, and the story's SCRIPT.OUT and SCRIPT.DAT when the test gave one.
        const kalv::testkit::PhraseBook book = kalv::testkit::WritePhraseBook(phraseBook);
        EXPECT_EQ(book.error, "") << "phrase book line " << book.errorLine;
        files.Child(kReplyListsChild, {book.replyLists, book.phrases, story.scriptOut,
                                       story.scriptDat.empty() ? Bytes{2, 0} : story.scriptDat});
        ids[kPhraseFile] = MakeResourceId(kReplyListsChild + 1, 2);
        ids[kScriptTextFile] = MakeResourceId(kReplyListsChild + 1, 4);
        if (!story.scriptOut.empty())
            ids[kScriptFileNumber] = MakeResourceId(kReplyListsChild + 1, 3);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        SetupMM(0x200000);
        // Each test is a program run of its own for the station systems.
        ResetProgramRunForTest();
        g_SaveBufferSection = -1;
        g_StartOverride = {1, at.deck, at.cell + 1, at.x, at.y};
        StartWorld();
    }
    // A deck load that the deck-loading fade holds is finished as the game view finishes it once
    // the deck's resources are in.
    static void FinishDeckLoading() {
        if (!g_DeckLoading || IsLoadingResources()) return;
        EndDeckLoading();
        FinishDeckLoad();
        StartDeckArrival();
    }
    // Ticks the world as the game processor does, frame ends included, and finishes a deck's
    // load as the game view does.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            WorldTick();
            FinishDeckLoading();
        }
    }

    // Character c, active, stands at (x, y) in the cell of the current deck with its figure
    // attached, and shown when the cell is seen, as the walkers attach it.
    static Character& ShowWalker(std::int32_t c, std::int16_t x, std::int16_t y,
                                 std::int32_t cell) {
        Character& ch = g_CrewState.characters[c];
        ch.active = 1;
        ch.position = {x, y, static_cast<std::uint16_t>(cell),
                       static_cast<std::uint8_t>(g_CurrentDeck)};
        ch.walker.cell = static_cast<std::uint8_t>(cell);
        AttachWalkerFigure(ch);
        return ch;
    }
    // Detaches every walker's figure.
    static void HideWalkers() {
        for (Character& ch : g_CrewState.characters)
            DetachWalkerFigure(ch);
    }

    static std::int32_t SectionsInUse() {
        std::int32_t n = 0;
        for (const SectionRecord& s : g_SectionRecords)
            n += (s.flags & SectionFlag::kAllocated) ? 1 : 0;
        return n;
    }
    static std::int32_t FramesInUse() {
        std::int32_t n = 0;
        for (int i = 0; i < kFramePoolSize; ++i)
            n += FrameAt(i)->inUse;
        return n;
    }
    static std::int32_t SlotsInUse() {
        std::int32_t n = 0;
        for (const DrawSlot& s : g_DrawSlots)
            n += s.active;
        return n;
    }
    static std::int32_t GroupsInUse() {
        std::int32_t n = 0;
        for (const DrawGroup& g : g_DrawGroups)
            n += g.count >= 0 ? 1 : 0;
        return n;
    }
    static std::uint32_t LibraryHeapUsed() {
        std::uint32_t used = 0;
        for (std::uint32_t m = 0; m < g_pMemBroker->GetManagerCount(); ++m)
            used += g_pMemBroker->GetManagerUsed(m);
        return used;
    }

    // The child file of resources 0x4B0001 (items), 0x4B0002 (Locations) and 0x4B0003
    // (characters).
    static constexpr std::uint32_t kTablesChild = 0x4A;
    static constexpr std::uint32_t kReplyListsChild = 0x72;
    static constexpr std::int32_t kObjectsPackFile = 110;
    kalv::testkit::ItemTableWriter items;
    kalv::testkit::LocationTableWriter locations;
    kalv::testkit::CharacterTableWriter characters;
    kalv::testkit::ObjectsPackWriter objects;
    // The reply templates as a phrase book, and the story assembled with its script lines.
    std::string phraseBook;
    kalv::testkit::AssembledScripts story;
    Bytes itemTable;
    Bytes locationTable;
    Bytes characterTable;

    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files;
    std::vector<ResourceId> ids = std::vector<ResourceId>(kNumberedFileCount, 0);
    kalv::test::CurrentDriver<kalv::test::FakeImageDriver> graphics{g_hPrimaryDriver};
};

} // namespace world_test
