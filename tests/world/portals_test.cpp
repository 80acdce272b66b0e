// The portal lists: the test of a portal against the view, the faults of a list's data, the
// seen cells with the decks' corrections, the tick's pass, and the list's block in the library's
// memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/memory_broker.h"
#include "deck_world.h"
#include "port/coord_frame.h"
#include "port/geometry_unit.h"
#include "testkit/portal_list_writer.h"
#include "world/portals.h"
#include "world/scene_cells.h"

namespace world_test {
namespace {

namespace tk = kalv::testkit;

// The portal lists' file: entry d + 1 is deck d's list.
constexpr std::uint32_t kPortalChild = 0x41;

// The 4096 on the diagonal is one in the matrix's fixed-point scale, so rotating by it leaves a
// corner's coordinates as they are.
RotationMatrix Identity() {
    RotationMatrix r;
    for (int i = 0; i < 3; ++i)
        r.m[i][i] = 4096;
    return r;
}

// The view straight along the depth axis from (0, height, 0): a corner (x, y, z) lies at
// (x, y - height, z) in the view.
void LookFrom(std::int32_t height) {
    // The translation is added after the rotation, so the height goes in negated. A corner at y
    // 300 seen from height 5000 comes to 300 - 5000 = -4700.
    SetGeomRotation(Identity());
    TransformMatrix t;
    t.translation = {0, -height, 0};
    SetGeomTranslation(t);
}

// The corners run round the quad at x -100 and 100: the first two share y0 and z0, the last two y1
// and z1. Equal z0 and z1 give an upright quad facing the view, and a larger y lies lower.
tk::PortalSpec Quad(std::int16_t y0, std::int16_t y1, std::int16_t z0, std::int16_t z1,
                    std::int32_t beyond = 1) {
    return {beyond, {{{-100, y0, z0}, {100, y0, z0}, {100, y1, z1}, {-100, y1, z1}}}};
}

// A new game on deck 3 (and the other decks given) with portal lists for the decks given.
class PortalWorld {
public:
    // Decks and lists must be in the test files before Start, because starting the game loads the
    // deck and its portal list. The tests ask PortalListLoaded straight after this constructor.
    explicit PortalWorld(std::vector<TestDeck*> decks,
                         const std::vector<std::pair<std::int32_t, Bytes>>& lists,
                         const Position& at) {
        for (TestDeck* d : decks)
            w.Put(*d);
        std::vector<Bytes> entries;
        for (const auto& [deck, bytes] : lists) {
            // The vector is indexed by deck and grows as needed, so the lists may come in any
            // order. A list for deck 3 alone gives four entries, with 0 to 2 left empty.
            if (entries.size() <= static_cast<std::size_t>(deck))
                entries.resize(static_cast<std::size_t>(deck) + 1);
            entries[static_cast<std::size_t>(deck)] = bytes;
        }
        w.files.Child(kPortalChild, entries);
        w.Start(at);
    }
    // The switch is a global that one test turns off. Setting it back here keeps that from
    // reaching later tests, even when an assertion ends the test early.
    ~PortalWorld() { g_PortalsVisible = 1; }
    PortalWorld(const PortalWorld&) = delete;
    PortalWorld& operator=(const PortalWorld&) = delete;

    DeckWorld w;
};

// Every cell of the deck with no portal, but for the ones given.
Bytes ListOf(std::int32_t deck,
             const std::vector<std::pair<std::int32_t, tk::PortalCellSpec>>& cells) {
    // The table gets one entry for each cell of the deck, so a list made here never raises the
    // fault of missing records. The cells given must be below the deck's count, since the indexing
    // is not checked.
    tk::PortalListWriter list;
    list.cells.resize(static_cast<std::size_t>(kDeckInfo[deck].cells));
    for (const auto& [cell, spec] : cells)
        list.cells[static_cast<std::size_t>(cell)] = spec;
    return list.Build();
}

// Hiding needs all four corners past one common edge. "Two above, two below" has no corner within
// the view's height, yet it counts as visible because its corners lie past different edges. The
// sides are not tested at all, so x 9000 at depth 1000 still passes.
TEST(Portals, APortalIsHiddenOnlyWhenAllItsCornersLieBeyondTheSameEdgeAboveOrBelow) {
    const struct Case {
        const char* name;
        tk::PortalSpec portal;
        std::int32_t visible;
    } cases[] = {
        {"ahead, floor to lintel", Quad(-500, 300, 1000, 1000), 1},
        {"all below the view", Quad(1500, 2500, 1000, 1000), 0},
        {"below but one corner",
         {1, {{{0, 1500, 1000}, {0, 1500, 1000}, {0, 1500, 1000}, {0, 900, 1000}}}},
         1},
        {"all above the view", Quad(-2500, -1500, 1000, 1000), 0},
        {"two above, two below", Quad(-1500, 1500, 1000, 1000), 1},
        {"behind the eye", Quad(-500, 300, -1000, -1000), 0},
        {"behind the eye but one corner",
         {1, {{{0, 0, -1000}, {0, 0, -1000}, {0, 0, -1000}, {0, 0, 1000}}}},
         1},
        {"far to the side is not judged",
         {1, {{{9000, 0, 1000}, {9000, 0, 1000}, {9500, 0, 1000}, {9500, 0, 1000}}}},
         1},
    };
    std::vector<std::pair<std::int32_t, tk::PortalCellSpec>> cells;
    // The index of a case is also its cell number, so the eight cases take cells 0 to 7, each with
    // one portal at index 0.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        cells.push_back({static_cast<std::int32_t>(i), {{cases[i].portal}, {}}});
    // Cell 20 says it has two portals but holds four visible ones.
    cells.push_back({20,
                     {{Quad(-500, 300, 1000, 1000), Quad(-500, 300, 1000, 1000),
                       Quad(-500, 300, 1000, 1000), Quad(-500, 300, 1000, 1000)},
                      2}});
    TestDeck dock(3);
    PortalWorld p({&dock}, {{3, ListOf(3, cells)}}, TestDeck::Centre(3, 12));
    ASSERT_TRUE(PortalListLoaded()) << p.w.files.Errors();
    // IsPortalVisible works from the view set at the time of the call, so the view has to be set
    // before the questions and no rebuild is needed between them.
    LookFrom(0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(IsPortalVisible(static_cast<std::int32_t>(i), 0), cases[i].visible);
        EXPECT_EQ(IsPortalVisible(static_cast<std::int32_t>(i), 1), 0) << "a portal it lacks";
    }
    EXPECT_EQ(IsPortalVisible(20, 1), 1);
    // Portals 2 and 3 are in the data and would be in view, so a 0 here can come only from the
    // check against the cell's count of 2.
    EXPECT_EQ(IsPortalVisible(20, 2), 0) << "at the cell's count, whatever the view";
    EXPECT_EQ(IsPortalVisible(20, 3), 0);
    EXPECT_EQ(IsPortalVisible(20, -1), 0);
    // Deck 3 has cells 0 to 24, which makes 25 the first number past the end.
    EXPECT_EQ(IsPortalVisible(25, 0), 0) << "a cell beyond the list";
    // Seen from far below, the portal ahead lies above the view.
    LookFrom(-5000);
    // With the eye at -5000 the corners' y comes to -500 + 5000 = 4500 and 300 + 5000 = 5300 at
    // depth 1000, on the same side as the 1500 to 2500 of "all below the view".
    EXPECT_EQ(IsPortalVisible(0, 0), 0);
}

// Three faults sit in one list, each in cells of its own. They are reported and confined to those
// cells, while the list as a whole still loads.
TEST(Portals, FaultsOfAListAreSaidAtLoadAndNothingIsReadPastIt) {
    TestDeck dock(3);
    tk::PortalListWriter writer;
    writer.cells.resize(20); // five cells short of the Dock's 25
    writer.cells[1] = {{Quad(-500, 300, 1000, 1000)}, {}};
    writer.cells[2] = {{Quad(-500, 300, 1000, 1000), Quad(-500, 300, 1000, 1000),
                        Quad(-500, 300, 1000, 1000), Quad(-500, 300, 1000, 1000)},
                       9};
    Bytes list = writer.Build();
    // Cell 1's offset leads out of the list.
    const std::uint32_t outside = static_cast<std::uint32_t>(list.size()) - 100;
    // The offsets follow 4 bytes of head, 4 bytes per cell with the lowest byte first, so cell 1's
    // offset is bytes 8 to 11. It is overwritten after Build, which would otherwise write a good
    // one.
    for (int b = 0; b < 4; ++b)
        list[4 + 4 * 1 + b] = static_cast<std::uint8_t>(outside >> (8 * b));
    PortalWorld p({&dock}, {{3, list}}, TestDeck::Centre(3, 12));
    ASSERT_TRUE(PortalListLoaded());
    const std::string errors = p.w.files.Errors();
    EXPECT_NE(errors.find("Portals of deck 3: the record lies outside the list, cell 1\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Portals of deck 3: more than four portals are read as four, cell 2\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Portals of deck 3: cells without a record are never seen through "
                          "portals, from 20\n"),
              std::string::npos)
        << errors;
    LookFrom(0);
    EXPECT_EQ(PortalCount(1), 0);
    EXPECT_EQ(IsPortalVisible(1, 0), 0);
    // The record claims 9 portals and the count is held to 4. Index 3 is then the last that may be
    // asked for, and its data is really there.
    EXPECT_EQ(PortalCount(2), 4);
    EXPECT_EQ(IsPortalVisible(2, 3), 1);
    // Cell 22 exists on the deck but lies past the 20 records, so it has to answer 0 without a
    // read beyond the table.
    EXPECT_EQ(IsPortalVisible(22, 0), 0);
}

// Unlike the faults of single cells, this one refuses the whole list. Eight bytes hold the head
// and a single offset, far from the table that 25 cells need.
TEST(Portals, AListTooShortForItsTableIsRefusedAndEveryRoomDrawn) {
    TestDeck dock(3);
    PortalWorld p({&dock}, {{3, Bytes{0x40, 0, 0, 0, 8, 0, 0, 0}}}, TestDeck::Centre(3, 12));
    EXPECT_FALSE(PortalListLoaded());
    EXPECT_NE(p.w.files.Errors().find("Portals of deck 3: the list is unreadable; every room is "
                                      "drawn; its size 8\n"),
              std::string::npos)
        << p.w.files.Errors();
    // Without a list the fallback is to draw too much, not too little: each cell listed as visible
    // is marked seen by the load itself, with no rebuild called here.
    for (std::int32_t i = 0; i < g_VisibleCellCount; ++i)
        EXPECT_TRUE(g_Cells[g_VisibleCells[i]].flags & CellFlag::kSeen) << g_VisibleCells[i];
}

TEST(Portals, FreeingWithoutAListSaysSoOnTheDebugStream) {
    TestDeck dock(3);
    PortalWorld p({&dock}, {{3, ListOf(3, {})}}, TestDeck::Centre(3, 12));
    ASSERT_TRUE(PortalListLoaded());
    // Loading may already have written to the debug stream, so the text is compared with this
    // copy. The first free must add nothing, the second exactly one line.
    const std::string before = p.w.files.world.streams.debug.Text();
    EXPECT_EQ(FreePortalList(), 1);
    EXPECT_EQ(p.w.files.world.streams.debug.Text(), before);
    EXPECT_EQ(FreePortalList(), 0);
    EXPECT_EQ(p.w.files.world.streams.debug.Text(),
              before + "There was no portallist to delete !!\n");
}

// The current cell 12 of the Dock's grid sees 2, 11, 13 and 22 (its neighbours); only 13 has a
// portal in view.
TEST(Portals, TheCurrentCellIsSeenAndAnotherOnlyThroughOneOfItsPortals) {
    TestDeck dock(3);
    // Cell 13's first portal is out of view and its second in view, so the search must go on past
    // a hidden portal. Cell 11 has only a hidden one, and cells 2 and 22 have none.
    const Bytes list =
        ListOf(3, {{13, {{Quad(1500, 2500, 1000, 1000), Quad(-500, 300, 1000, 1000)}, {}}},
                   {11, {{Quad(1500, 2500, 1000, 1000)}, {}}},
                   {12, {{Quad(1500, 2500, 1000, 1000)}, {}}}});
    PortalWorld p({&dock}, {{3, list}}, TestDeck::Centre(3, 12));
    LookFrom(0);
    // The flags left by the start were judged under another view, so they are made again once the
    // view is set.
    RebuildPortalCells();
    const auto seen = [](std::int32_t c) { return (g_Cells[c].flags & CellFlag::kSeen) != 0; };
    EXPECT_TRUE(seen(12)) << "the current cell, though its own portal is out of view";
    EXPECT_TRUE(seen(13));
    EXPECT_FALSE(seen(11));
    EXPECT_FALSE(seen(2));
    EXPECT_FALSE(seen(22));
    // With the portals off every listed cell is seen once the cells stream again.
    g_PortalsVisible = 0;
    // Moving to the same place streams the cells again; changing the switch is not relied on to
    // alter flags already set.
    MovePlayer(TestDeck::Centre(3, 12));
    for (const std::int32_t c : {2, 11, 12, 13, 22})
        EXPECT_TRUE(seen(c)) << c;
}

TEST(Portals, TheDecksCorrectionsForceCellsSeenAndDeckSixHidesThemAgain) {
    // The current cell c lists itself, the forced cells and, on deck 6, cells 25, 32 and 42, whose
    // portals lie at heights 0, 10000 and 20000: looking from one of those heights sees that cell
    // alone, from 5000 none of them. Nothing else has a portal.
    const struct Case {
        const char* name;
        std::int32_t deck, cell;
        // Cell 32's portal spans 9500 to 10300, so from height 10000 it lies at -500 to 300, in
        // view. From 5000 the three portals come to -5500 to -4700, 4500 to 5300 and 14500 to
        // 15300, all out of view.
        std::int32_t height;
        // On deck 6 cells 120 to 122 are forced seen, then seeing 25 or 32 hides 121 and seeing 42
        // hides 122. Standing in cell 27 with 25 seen hides none of them.
        std::vector<std::int32_t> seen, unseen;
    } cases[] = {
        {"deck 1", 1, 0, 5000, {0, 62}, {1}},
        {"deck 4", 4, 0, 5000, {143, 144, 145, 146}, {1}},
        {"deck 6, none of its hiders seen", 6, 0, 5000, {120, 121, 122}, {25, 32, 42}},
        {"deck 6, 25 seen", 6, 0, 0, {120, 122, 25}, {121}},
        {"deck 6, 32 seen", 6, 0, 10000, {120, 122, 32}, {121}},
        {"deck 6, 42 seen", 6, 0, 20000, {120, 121, 42}, {122}},
        {"deck 6 in cell 27, 25 seen", 6, 27, 0, {120, 121, 122, 25}, {}},
        {"deck 7", 7, 0, 5000, {151}, {1}},
        {"deck 8", 8, 0, 5000, {138}, {1}},
        {"deck 10", 10, 0, 5000, {188}, {1}},
        {"deck 13", 13, 0, 5000, {115}, {1}},
        {"deck 14", 14, 0, 5000, {77}, {1}},
        {"deck 5 has none", 5, 0, 5000, {0}, {1, 120, 121}},
    };
    // The decks are held by pointer so that the addresses kept in put stay valid while this vector
    // grows.
    std::vector<std::unique_ptr<TestDeck>> decks;
    std::vector<TestDeck*> put;
    std::vector<std::pair<std::int32_t, Bytes>> lists;
    // These are all the cells the cases name apart from the current ones. Each deck lists those it
    // has, so deck 5 can show that 120 and 121 are not forced there.
    const std::vector<std::uint16_t> extra = {1,   25,  32,  42,  62,  77,  115, 120, 121,
                                              122, 138, 143, 144, 145, 146, 151, 188};
    for (const std::int32_t deck : {1, 3, 4, 5, 6, 7, 8, 10, 13, 14}) {
        decks.push_back(std::make_unique<TestDeck>(deck));
        TestDeck& d = *decks.back();
        // Cells 0 and 27 are the ones the cases stand in. A deck too small for cell 27, such as
        // deck 3, skips it.
        for (const std::int32_t c : {0, 27}) {
            if (c >= kDeckInfo[deck].cells) continue;
            std::vector<std::uint16_t> contents = {static_cast<std::uint16_t>(c)};
            for (const std::uint16_t e : extra)
                if (e < kDeckInfo[deck].cells && e != c) contents.push_back(e);
            d.description.cells[static_cast<std::size_t>(c)].contents = contents;
        }
        put.push_back(&d);
        std::vector<std::pair<std::int32_t, tk::PortalCellSpec>> cells;
        if (deck == 6)
            cells = {{25, {{Quad(-500, 300, 1000, 1000)}, {}}},
                     {32, {{Quad(9500, 10300, 1000, 1000)}, {}}},
                     {42, {{Quad(19500, 20300, 1000, 1000)}, {}}}};
        lists.push_back({deck, ListOf(deck, cells)});
    }
    PortalWorld p(put, lists, TestDeck::Centre(3, 12));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovePlayer(TestDeck::Centre(c.deck, c.cell));
        // The deck's loading is completed and its cells streamed before anything is judged; the
        // two assertions below make sure that the flags belong to the deck of the case.
        DeckWorld::FinishDeckLoading();
        StreamCells();
        ASSERT_EQ(g_CurrentDeck, c.deck);
        ASSERT_TRUE(PortalListLoaded());
        LookFrom(c.height);
        // The rebuild must also clear old marks: cell 121 is seen in the first deck 6 case and has
        // to be unseen in the next, on the same deck and cell.
        RebuildPortalCells();
        for (const std::int32_t cell : c.seen)
            EXPECT_TRUE(g_Cells[cell].flags & CellFlag::kSeen) << cell;
        for (const std::int32_t cell : c.unseen)
            EXPECT_FALSE(g_Cells[cell].flags & CellFlag::kSeen) << cell;
    }
}

// The Dock's cell 12 with a portal of its own in view and cell 13 seen through a portal that the
// view's height decides.
TEST(Portals, TheTickJudgesTheCellsAgainOnlyWhenTheViewMoved) {
    TestDeck dock(3);
    // Cell 12's portal reaches from -30000 to 30000, so at either height used here its corners lie
    // on both sides of the view and it stays visible.
    const Bytes list = ListOf(3, {{12, {{Quad(-30000, 30000, 1000, 1000)}, {}}},
                                  {13, {{Quad(-500, 300, 1000, 1000)}, {}}}});
    PortalWorld p({&dock}, {{3, list}}, TestDeck::Centre(3, 12));
    const auto seen13 = [] { return (g_Cells[13].flags & CellFlag::kSeen) != 0; };
    CoordFrame* root = RootFrame();
    root->world.rotation = Identity();
    // The tick takes its view from the root frame, so the test moves that instead of calling
    // LookFrom. Adding 5000 puts cell 13's portal at 4500 to 5300, out of view.
    root->world.translation = {0, 5000, 0};
    p.w.Tick();
    EXPECT_FALSE(seen13()) << "its portal lies below the view";
    root->world.translation = {0, 0, 0};
    p.w.Tick();
    EXPECT_TRUE(seen13());
    // The mark is cleared by hand as a probe: the portal is in view, so any new judgement would
    // set it again. The cast brings the complement, an int, back to the width of the flags.
    g_Cells[13].flags &= static_cast<std::uint8_t>(~CellFlag::kSeen);
    p.w.Tick(3);
    EXPECT_FALSE(seen13()) << "the view did not move: nothing was judged";
    // One unit of depth is enough to count as a move, though the portal stays in view.
    root->world.translation = {0, 0, 1};
    p.w.Tick();
    EXPECT_TRUE(seen13());
    // While a HUD screen reads the keys, nothing is judged.
    g_Cells[13].flags &= static_cast<std::uint8_t>(~CellFlag::kSeen);
    g_HudCapture = 1;
    // The view moves here as well, so only the HUD's capture can be what holds the judgement back.
    root->world.translation = {0, 0, 2};
    p.w.Tick();
    g_HudCapture = 0;
    EXPECT_FALSE(seen13());
}

TEST(Portals, TheListsBlockMovesBetweenTicksWithoutChangingTheAnswers) {
    TestDeck dock(3);
    const Bytes list =
        ListOf(3, {{13, {{Quad(1500, 2500, 1000, 1000), Quad(-500, 300, 1000, 1000)}, {}}}});
    // A block of the library's memory before the list's, freed after it: the list moves down.
    void* gap = MemNew(4096);
    PortalWorld p({&dock}, {{3, list}}, TestDeck::Centre(3, 12));
    LookFrom(0);
    const std::int32_t before[2] = {IsPortalVisible(13, 0), IsPortalVisible(13, 1)};
    // The handle stays valid when the block moves, while the address taken from it does not. The
    // old address is kept only to be compared, never read through.
    const CMEM* handle = PortalListHandle();
    ASSERT_NE(handle, nullptr);
    const void* was = handle->Address();
    // Freeing the earlier block leaves a hole ahead of the list, which gives Compact something to
    // close.
    MemDelete(gap);
    ASSERT_EQ(g_pMemBroker->MainManager()->Compact(1), 1);
    EXPECT_NE(handle->Address(), was) << "the block moved";
    EXPECT_EQ(IsPortalVisible(13, 0), before[0]);
    EXPECT_EQ(IsPortalVisible(13, 1), before[1]);
    // This rules out the empty success in which both answers were 0 before and after the move.
    EXPECT_EQ(before[1], 1);
}

TEST(Portals, TwentyDeckChangesLeaveTheLibraryMemoryAsBefore) {
    TestDeck dock(3), launch(2);
    PortalWorld p({&dock, &launch},
                  {{2, ListOf(2, {{1, {{Quad(-500, 300, 1000, 1000)}, {}}}})},
                   {3, ListOf(3, {{4, {{Quad(-500, 300, 1000, 1000)}, {}}}})}},
                  TestDeck::Centre(3, 4));
    // Both decks are visited once before the heap is measured, so that memory taken only on a
    // first visit does not count as a leak.
    MovePlayer(TestDeck::Centre(2, 1));
    MovePlayer(TestDeck::Centre(3, 4));
    p.w.Tick();
    const std::uint32_t heap = DeckWorld::LibraryHeapUsed();
    for (int i = 0; i < 20; ++i) {
        // Even rounds go to deck 2 and odd ones to deck 3. The last, 19, ends on deck 3 in cell 4,
        // where the first measure was taken, so the two figures can be compared exactly.
        MovePlayer(TestDeck::Centre(i % 2 == 0 ? 2 : 3, i % 2 == 0 ? 1 : 4));
        ASSERT_TRUE(PortalListLoaded());
        p.w.Tick();
    }
    EXPECT_EQ(DeckWorld::LibraryHeapUsed(), heap);
    UnloadDeck();
    EXPECT_FALSE(PortalListLoaded());
}

} // namespace
} // namespace world_test
