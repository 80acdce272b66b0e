// The database terminal over VAZID.HYP fixtures, with the reads done at once: opening, the
// page history, the pages that open the schematic, the priority list and the map, the pages'
// side effects, the windows running out, memory running out, and damaged pages and links.
#include <gtest/gtest.h>

#include <string>

#include "crew/speech_pages.h"
#include "port/sections.h"
#include "shell/main_loop.h"
#include "terminal_world.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/player_actions.h"
#include "world/station_map.h"

namespace world_test {
namespace {

// The page's text with its link's colour codes in it, as the database stores it. The number's
// width moves the link, which Chain() has to allow for in the link's offset.
std::string PageText(std::int32_t n) {
    return "Page " + std::to_string(n) + " " + tk::LinkText("next");
}

// The page as the terminal shows it.
std::string Shows(std::int32_t n) {
    // The same words without the colour codes, which the terminal takes out of the text it shows.
    // The two helpers must keep the same wording, or the comparisons in the history test fail.
    return "Page " + std::to_string(n) + " next";
}

// Pages 0 and 3..40, each linking to the next ("next" at 7 or 8).
tk::HypertextDescription Chain() {
    tk::HypertextDescription d;
    // Numbers 1 and 2 are left out because the terminal opens the schematic and the priority list
    // for them instead of showing text. Page 21 links on to a page that is not described here, so
    // a test may walk up to page 21 but not past it.
    for (std::int32_t n :
         {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}) {
        const auto next = static_cast<std::uint16_t>(n == 0 ? 3 : n + 1);
        d.pages[n].text = PageText(n);
        // A link's offset names the parameter byte of its colour code, one past the code's first
        // byte. "Page 3 " is 7 characters, so the offset is 8; "Page 10 " is 8, so it is 9. The
        // four targets are equal, so it does not matter which of them is followed.
        d.pages[n].links = {{n < 10 ? 8u : 9u, {next, next, next, next}}};
    }
    return d;
}

// The first frame takes a window and asks for the page, the second shows it. The checks between
// the two frames hold only because the page cannot appear in the frame that opens the terminal.
TEST(Terminal, OpeningShowsAccessingUntilPageZeroIsRead) {
    TerminalWorld w(tk::WriteHypertextFile(IndexPages()));
    SetHudMode(HUD_TERMINAL);
    TerminalWorld::Frame();
    ASSERT_EQ(g_TerminalWindow, 0);
    EXPECT_EQ(g_WorldState, WS_SCREEN);
    EXPECT_TRUE(TerminalWorld::AccessingShown());
    EXPECT_EQ(TerminalWorld::Shown(), "");
    EXPECT_EQ(TerminalWorld::Window().State(), PageState::kLoading);
    // The player counts as in a talk while the terminal is up; closing has to clear this again,
    // together with the world's state.
    EXPECT_EQ(g_CrewState.characters[0].conversation.inTalk, 1);
    TerminalWorld::Frame();
    EXPECT_FALSE(TerminalWorld::AccessingShown());
    EXPECT_EQ(TerminalWorld::Shown(), "Index Schematic Power Reactor");
    EXPECT_EQ(TerminalWorld::View().linkCount, 3);
    // Cancel closes it and lets the player walk.
    TerminalWorld::Press(kCancelWord);
    EXPECT_EQ(CurrentHudMode(), HUD_FRAME);
    EXPECT_EQ(g_TerminalWindow, -1);
    EXPECT_EQ(g_WorldState, WS_WALK);
    EXPECT_EQ(g_CrewState.characters[0].conversation.inTalk, 0);
    // A file of -1 marks the window as free, so the next opening can take it.
    EXPECT_EQ(g_PageWindows[0].file, -1);
    EXPECT_EQ(w.Errors(), "");
}

// The position in the history counts modulo 16. Page 0 sits in entry 0 and step s writes page s +
// 2 into entry s mod 16: step 16 puts page 18 into entry 0, and step 17 puts page 19 into entry 1,
// where page 3 was.
TEST(Terminal, TheHistoryIsARingOfSixteenPages) {
    TerminalWorld w(tk::WriteHypertextFile(Chain()));
    TerminalWorld::Open();
    PageWindow& win = TerminalWorld::Window();
    // Back from page 0 with nothing before it stays on page 0.
    PopHyperPage(win.Slot());
    // A pending page of -1 means that nothing is requested, so the refused step back does not read
    // page 0 a second time.
    EXPECT_EQ(win.pendingPage, -1);
    EXPECT_EQ(win.historyPosition, 0);
    // Seventeen steps forward: pages 3 .. 19; the last overwrites page 0's entry.
    for (std::int32_t step = 1; step <= 17; ++step) {
        FollowPageLink(0);
        TerminalWorld::Frames(3);
        ASSERT_EQ(TerminalWorld::Shown(), Shows(step + 2)) << step;
    }
    EXPECT_EQ(win.historyPosition, 1);
    EXPECT_EQ(win.history[1].page, 19);
    EXPECT_EQ(win.history[0].page, 18);
    // Fifteen steps back reach page 4; the sixteenth finds the emptied entry and stays.
    for (std::int32_t step = 1; step <= 15; ++step) {
        // Going back empties the entry it leaves. From entry 1, fifteen steps lead through entry 0
        // and entries 15, 14 and so on down to entry 2, which holds page 4. The next one down is
        // entry 1, emptied by the first step back, and that is what stops the sixteenth.
        TerminalBack();
        TerminalWorld::Frames(3);
        ASSERT_EQ(TerminalWorld::Shown(), Shows(19 - step)) << step;
    }
    TerminalBack();
    TerminalWorld::Frames(3);
    EXPECT_EQ(TerminalWorld::Shown(), Shows(4));
}

TEST(Terminal, GoingBackRestoresTheLineAndTheLinkKeptForThePage) {
    tk::HypertextDescription d;
    std::string text;
    for (int line = 0; line < 30; ++line)
        text += "Line " + std::to_string(line) + "\n";
    // Taken before the links are added, so it is the place of the first link's code plus one. The
    // second link's parameter byte lies 7 further on, past the rest of the first link and the
    // space.
    const auto first = static_cast<std::uint32_t>(text.size() + 1);
    text += tk::LinkText("one") + " " + tk::LinkText("two");
    d.pages[0].text = text;
    d.pages[0].links = {{first, {3, 3, 3, 3}}, {first + 7, {3, 3, 3, 3}}};
    d.pages[3].text = "Elsewhere";
    TerminalWorld w(tk::WriteHypertextFile(d));
    TerminalWorld::Open();
    // The line kept in the history counts from the page's first line, while the view's top line
    // need not start at 0, so the later check adds the two.
    const std::int32_t firstLine = TerminalWorld::View().topLine;
    // The speech display follows link 1 with line 4 at the top.
    PushHyperPage(TerminalWorld::Window().Slot(), 3, 4, 1);
    TerminalWorld::Frames(3);
    EXPECT_EQ(TerminalWorld::Shown(), "Elsewhere");
    TerminalBack();
    TerminalWorld::Frames(3);
    EXPECT_EQ(TerminalWorld::View().topLine, firstLine + 4);
    EXPECT_EQ(TerminalWorld::View().selectedLink, 1);
}

TEST(Terminal, PagesOneAndTwoOpenTheirScreensAndCancelReturns) {
    const struct {
        std::int32_t link;
        std::int32_t mode;
        WorldState state;
    } cases[] = {{0, HUD_SCHEMATIC, WS_SCREEN}, {1, HUD_PRIORITY, WS_PRIORITY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new world for each case, so the second starts on the index with an empty history and
        // not with what the first screen left behind.
        TerminalWorld w(tk::WriteHypertextFile(IndexPages()));
        TerminalWorld::Open();
        FollowPageLink(c.link);
        TerminalWorld::Frames(3);
        EXPECT_EQ(CurrentHudMode(), c.mode);
        EXPECT_EQ(TerminalWorld::Window().Slot(), kNoPageSlot) << "no text";
        // The HUD's mode changes when the page arrives; the world's state and the schematic's flag
        // are checked one frame later, once the new screen has run.
        TerminalWorld::Frame();
        EXPECT_EQ(g_WorldState, c.state);
        EXPECT_EQ(g_SchematicActive, c.mode == HUD_SCHEMATIC ? 1 : 0);
        TerminalWorld::Press(kCancelWord);
        EXPECT_EQ(CurrentHudMode(), HUD_TERMINAL);
        EXPECT_EQ(g_SchematicActive, 0);
        TerminalWorld::Frames(3);
        EXPECT_EQ(TerminalWorld::Shown(), "Index Schematic Power Reactor");
        // The screen had an entry of its own in the history. Cancel steps back over it to the
        // index in entry 0, so opening screens again and again does not fill the ring.
        EXPECT_EQ(TerminalWorld::Window().historyPosition, 0);
    }
}

TEST(Terminal, AMapPageHasNoLinksAndOpensTheMap) {
    tk::HypertextDescription d = IndexPages();
    d.pages[3].stationMap = 10;
    d.pages[17].text = "The hangar " + tk::LinkText("more");
    // The link's offset is 12: the 11 characters of "The hangar " and one for the parameter byte.
    d.pages[17].links = {{12, {0, 0, 0, 0}}};
    TerminalWorld w(tk::WriteHypertextFile(d));
    TerminalWorld::Open();
    FollowPageLink(2);
    TerminalWorld::Frames(3);
    EXPECT_EQ(TerminalWorld::Shown(), "Reactor page Index");
    // The word "Index" stays in the text, but its link is dropped, so the page cannot be left
    // through a link while its map is up.
    EXPECT_EQ(TerminalWorld::View().linkCount, 0);
    // The page is shown first and the map opens in the frame after it, so this extra frame is
    // needed before the mode is checked.
    TerminalWorld::Frame();
    EXPECT_EQ(CurrentHudMode(), HUD_MAP);
    EXPECT_EQ(g_MapNumber, 10);
    // A place chosen on the map: its page once, not again while it is shown.
    EXPECT_EQ(ShowPlacePage(1), 1);
    // The flag stays set from the choice until the place's page is shown. It brings the map back
    // after the terminal's mode has been set, and is cleared then.
    EXPECT_EQ(g_TerminalMapFlag, 1);
    SetHudMode(HUD_TERMINAL);
    TerminalWorld::Frames(3);
    EXPECT_EQ(TerminalWorld::Shown(), "The hangar more");
    EXPECT_EQ(TerminalWorld::View().linkCount, 0) << "shown with the map";
    EXPECT_EQ(CurrentHudMode(), HUD_MAP);
    EXPECT_EQ(g_TerminalMapFlag, 0);
    // Location 1 leads to page 17, which is the page on show, so the call requests nothing and
    // returns 0.
    EXPECT_EQ(ShowPlacePage(1), 0);
    EXPECT_EQ(ShowPlacePage(0), 0) << "a Location without a page";
    // The place's page took the map page's entry: back leads to the index.
    EXPECT_EQ(TerminalWorld::Window().historyPosition, 1);
}

TEST(Terminal, TheMapClosesBackToThePageBeforeOrToTheFrame) {
    const struct {
        std::int32_t key;
        std::int32_t mode;
        const char* shown;
    } cases[] = {{kInventoryWord, HUD_TERMINAL, "Index Schematic Power Reactor"},
                 {kCancelWord, HUD_FRAME, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        tk::HypertextDescription d = IndexPages();
        d.pages[3].stationMap = 4;
        TerminalWorld w(tk::WriteHypertextFile(d));
        TerminalWorld::Open();
        FollowPageLink(2);
        // Three frames bring the page in and the fourth opens the map.
        TerminalWorld::Frames(4);
        ASSERT_EQ(CurrentHudMode(), HUD_MAP);
        EXPECT_EQ(g_WorldState, WS_MAP);
        TerminalWorld::Press(c.key);
        EXPECT_EQ(CurrentHudMode(), c.mode);
        TerminalWorld::Frames(3);
        EXPECT_EQ(TerminalWorld::Shown(), c.shown);
        EXPECT_EQ(g_TerminalWindow, c.mode == HUD_FRAME ? -1 : 0);
        // Both ways out must unload the map, whichever screen comes next.
        EXPECT_EQ(g_MapLoaded, 0);
    }
}

TEST(Terminal, ThePlacePagesFollowTheDatabaseRanges) {
    // The rows test the ends of the ranges, where the distance between Location and page changes.
    // Locations 1 and 17 lie 16 below their pages, 19 and 26 lie 15 below, 31 and 42 lie 11 below.
    // Some Locations share a page, such as 27 and 30 on page 41, or 18, 43, 111 and 129 on page
    // 20. A result of -1 means no page, as for 0, 182 and numbers outside the table.
    const struct {
        std::int32_t location, page;
    } cases[] = {{0, -1},    {1, 17},    {17, 33},   {18, 20},   {19, 34},   {26, 41},   {27, 41},
                 {30, 41},   {31, 42},   {42, 53},   {43, 20},   {44, 54},   {110, 120}, {111, 20},
                 {112, 121}, {128, 137}, {129, 20},  {130, 138}, {139, 147}, {140, 150}, {178, 188},
                 {179, 148}, {180, 149}, {181, 189}, {182, -1},  {255, -1},  {256, -1},  {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PlacePage(c.location), c.page) << c.location;
}

// A page's film request reaches the main loop, which plays it once between frames and clears it.
TEST(Terminal, APagesFilmIsPlayedOnceByTheMainLoop) {
    tk::HypertextDescription d = IndexPages();
    d.pages[3].filmRow = 1;
    TerminalWorld w(tk::WriteHypertextFile(d));
    // The request is a global that outlives a test, so it is cleared before the page can set it.
    g_QueuedFilm = 0;
    TerminalWorld::Open();
    FollowPageLink(2);
    TerminalWorld::Frames(3);
    // Row 1 is film 146 in mode 0.
    EXPECT_EQ(g_QueuedFilm, 146);
    EXPECT_EQ(g_QueuedFilmMode, 0);
    const std::int32_t noSync = g_NoSync;
    g_NoSync = 1;
    // The deck's beds (samples 1 and 2) play.
    const std::int32_t deck = g_CurrentDeck;
    g_CurrentDeck = 3;
    SoundCallDriver& sound = w.sound.driver();
    // The driver numbers its channels upwards, so the next two sounds started get this number and
    // the one after it.
    const std::int32_t bed = sound.lastChannel + 1;
    StartAmbience();
    sound.calls.clear();
    // The second pass shows that the request was used up: a film still queued would stop and start
    // the beds again.
    for (int pass = 0; pass < 2; ++pass)
        RunMainLoopPass();
    g_NoSync = noSync;
    // The film played once: the ambience stopped around it once.
    const std::vector<SoundCall> want = {
        {false, 1, bed}, {false, 2, bed + 1}, {true, 1, bed + 2}, {true, 2, bed + 3}};
    // The entries with false are stops on the channels the beds had, those with true are starts on
    // new ones. If the beds began on channels 5 and 6, these two are stopped and the beds come
    // back on 7 and 8.
    EXPECT_EQ(sound.calls, want);
    EXPECT_EQ(g_AmbiencePlaying, 1);
    EXPECT_EQ(g_QueuedFilm, 0);
    // The ambience and the deck are shared with other tests, so both are put back.
    StopAmbience();
    g_CurrentDeck = deck;
}

TEST(Terminal, TheEvidenceRecordingMovesToThePlayerOnce) {
    tk::HypertextDescription d = IndexPages();
    d.pages[3].filmRow = 13;
    TerminalWorld w(tk::WriteHypertextFile(d));
    for (ItemInstance& item : g_ItemInstances)
        item = ItemInstance();
    // The recording is found by its kind, 179, not by its place in the table; instance 200 is just
    // a free choice after the others were cleared.
    ItemInstance& evidence = g_ItemInstances[200];
    evidence.SetKind(179);
    evidence.SetHolder(255);
    Character& player = g_CrewState.characters[0];
    player.position = {120, 340, 4, 3, 0};
    g_StoryCounter = 1;
    // Film row 13 is film 148, played by the main loop between frames.
    constexpr std::int32_t kRow13Film = 148;
    g_QueuedFilm = 0;
    TerminalWorld::Open();
    FollowPageLink(2);
    TerminalWorld::Frames(3);
    EXPECT_EQ(g_QueuedFilm, kRow13Film);
    EXPECT_EQ(g_StoryCounter, 2);
    // The holder packs two fields of the player's position, the fourth in the high byte and the
    // third in the low one: 3 * 256 + 4 = 772.
    EXPECT_EQ(evidence.Holder(), 3 << 8 | 4);
    EXPECT_EQ(evidence.X(), 120);
    // Read again: the film again, the recording stays where it is.
    evidence.SetPlace(7, 7);
    g_QueuedFilm = 0;
    // Link 2 is on the index, so the terminal must go back there before the page can be opened
    // again. The recording now lies at 7, and a second move would show as 120.
    TerminalBack();
    TerminalWorld::Frames(3);
    FollowPageLink(2);
    TerminalWorld::Frames(3);
    EXPECT_EQ(g_QueuedFilm, kRow13Film);
    EXPECT_EQ(evidence.X(), 7);
    EXPECT_EQ(g_StoryCounter, 2);
    g_StoryCounter = 0;
    g_QueuedFilm = 0;
    for (ItemInstance& item : g_ItemInstances)
        item = ItemInstance();
}

// The top two bits of a reference choose its table: none set for a character, 0x4000 for an item
// kind, 0x8000 for a Location; both set, as in 0xC005, choose nothing. The rest is the index, and
// one past the table's end must be dropped, not wrapped: 64 cut to six bits would mark character
// 0.
TEST(Terminal, KnowledgeReferencesMarkNamesKindsAndPlaces) {
    tk::HypertextDescription d = IndexPages();
    // Character 5, item kind 30, Location 12; then a character, a kind and a Location beyond
    // their tables, and a word of none of the three kinds.
    d.pages[3].knowledge = {5, 0x4000 | 30, 0x8000 | 12, 64, 0x4000 | 221, 0x8000 | 300, 0xC005};
    TerminalWorld w(tk::WriteHypertextFile(d));
    g_Locations[12].flags = 0;
    // The Location's category is 6, so learning of the Location must also mark entry 6 of the
    // category table.
    g_Locations[12].more[1] = 6;
    g_LocationCategoryMarks[6] = 0;
    g_ItemKinds[30].known = 0;
    TerminalWorld::Open();
    FollowPageLink(2);
    TerminalWorld::Frames(3);
    EXPECT_NE(g_CrewState.characters[5].flags & CharacterFlag::kNameKnown, 0);
    EXPECT_EQ(g_CrewState.characters[6].flags & CharacterFlag::kNameKnown, 0);
    EXPECT_EQ(g_CrewState.characters[0].flags & CharacterFlag::kNameKnown, 0) << "not character 64";
    EXPECT_EQ(g_ItemKinds[30].known, 1);
    EXPECT_NE(g_Locations[12].flags & LocationFlag::kKnown, 0);
    EXPECT_EQ(g_LocationCategoryMarks[6], 1);
    g_Locations[12] = Location();
    g_LocationCategoryMarks[6] = 0;
    g_ItemKinds[30].known = 0;
}

TEST(Terminal, WithEveryWindowInUseTheTerminalShowsNothing) {
    TerminalWorld w(tk::WriteHypertextFile(IndexPages()));
    // Windows are handed out from 0 upwards until none is left for the terminal.
    for (std::int32_t n = 0; n < kPageWindows; ++n)
        EXPECT_EQ(OpenPageWindow(kDatabaseFile), n);
    SetHudMode(HUD_TERMINAL);
    TerminalWorld::Frames(3);
    EXPECT_EQ(g_TerminalWindow, -1);
    // Nothing uses a window the terminal does not have.
    FollowPageLink(0);
    ShowPlacePage(1);
    TerminalBack();
    // Page 0 with nothing pending is the state OpenPageWindow left, so a change here means that a
    // call used -1 as an index or took another owner's window.
    for (const PageWindow& win : g_PageWindows) {
        EXPECT_EQ(win.pendingPage, -1);
        EXPECT_EQ(win.history[0].page, 0);
    }
    TerminalWorld::Press(kCancelWord);
    EXPECT_EQ(g_PageWindows[0].file, kDatabaseFile) << "the others' windows stay";
    // These windows were opened by the test and not by the terminal, so the test has to close
    // them.
    for (std::int32_t n = 0; n < kPageWindows; ++n)
        ClosePageWindow(n);
}

TEST(Terminal, APageWithoutMemoryKeepsAccessingUntilMemoryComes) {
    TerminalWorld w(tk::WriteHypertextFile(IndexPages()));
    // Every free section taken.
    std::vector<std::int32_t> taken;
    // A negative result means that no section is free. The numbers are kept so that sections can
    // be given back one at a time.
    for (std::int32_t s = Allocate(1); s >= 0; s = Allocate(1))
        taken.push_back(s);
    SetHudMode(HUD_TERMINAL);
    TerminalWorld::Frames(5);
    ASSERT_EQ(g_TerminalWindow, 0);
    EXPECT_TRUE(TerminalWorld::AccessingShown());
    EXPECT_EQ(TerminalWorld::Shown(), "");
    EXPECT_EQ(TerminalWorld::Window().directorySection, -1);
    // The terminal needs two sections, one for the directory and one for the page, and the test
    // frees them in turn.
    ASSERT_GE(taken.size(), 2u);
    DeAllocate(taken.back());
    taken.pop_back();
    // The first free section goes to the directory, because the page cannot be found without it.
    // No new request is made: the window tries again by itself as frames pass.
    TerminalWorld::Frames(3);
    EXPECT_NE(TerminalWorld::Window().directorySection, -1);
    EXPECT_EQ(TerminalWorld::Window().pageSection, -1);
    EXPECT_TRUE(TerminalWorld::AccessingShown());
    DeAllocate(taken.back());
    taken.pop_back();
    TerminalWorld::Frames(3);
    EXPECT_EQ(TerminalWorld::Shown(), "Index Schematic Power Reactor");
    for (std::int32_t s : taken)
        DeAllocate(s);
}

TEST(Terminal, LinkIndicesOutsideThePageDoNothing) {
    TerminalWorld w(tk::WriteHypertextFile(IndexPages()));
    TerminalWorld::Open();
    // The index has three links, 0 to 2, so 3 is the first number past them.
    for (std::int32_t index : {-1, 3, 4, 1000}) {
        FollowPageLink(index);
        EXPECT_EQ(TerminalWorld::Window().pendingPage, -1) << index;
    }
    // Machine m opens link m - 1: machine 4 is one past the three links.
    ShowMachinePage(4);
    EXPECT_EQ(TerminalWorld::Window().pendingPage, -1);
    ShowMachinePage(3);
    // Machine 3 takes link 2, which leads to page 3. No frame has run yet, so the request is still
    // waiting and can be read here.
    EXPECT_EQ(TerminalWorld::Window().pendingPage, 3);
}

TEST(Terminal, PagesTheDirectoryCannotServeAreNotRequested) {
    tk::HypertextDescription d = IndexPages();
    d.pages[4].text = "four";
    d.pages[5].text = "five";
    // The directory takes the file's first 2048 bytes in entries of two bytes, so its pages are 0
    // to 1023 and 1024 is the first past it. The first two cases have no entry that could be
    // changed and leave the file as written.
    const struct {
        const char* name;
        std::int32_t page;
        std::uint16_t entry; // written into the page's directory entry (0xFFFF: left)
    } cases[] = {
        {"a negative page", -5, 0xFFFF},
        {"a page past the directory", 1024, 0xFFFF},
        {"an entry of no sectors", 4, 0x0002},
        {"sectors past the end of the file", 5, 0xF0FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tk::HypertextFile file = tk::WriteHypertextFile(d);
        if (c.entry != 0xFFFF) tk::SetDirectoryEntry(file, c.page, c.entry);
        TerminalWorld w(file);
        TerminalWorld::Open();
        // Pushed directly, since a link's target is an unsigned 16-bit number and could not hold
        // -5.
        PushHyperPage(TerminalWorld::Window().Slot(), c.page, -1, -1);
        TerminalWorld::Frames(3);
        EXPECT_EQ(TerminalWorld::Shown(), "Index Schematic Power Reactor");
        EXPECT_EQ(TerminalWorld::Window().historyPosition, 0);
        // A refused page must not enter the history, or a step back would lead to a page that was
        // not shown.
        EXPECT_EQ(TerminalWorld::Window().history[1].page, -1);
        EXPECT_NE(w.Errors().find("is not in the database"), std::string::npos) << w.Errors();
    }
}

TEST(Terminal, FilmRowsAndMapsOutsideTheirTablesAreIgnored) {
    // Row 16 and map 11 test the upper ends, while -7 shows that a negative number other than -1,
    // which stands for none, is reported too.
    const struct {
        std::int32_t film, map;
        const char* error;
    } cases[] = {{16, -1, "names film row 16"},
                 {-1, 11, "names station map 11"},
                 {-1, -7, "names station map -7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        tk::HypertextDescription d = IndexPages();
        d.pages[3].filmRow = c.film;
        d.pages[3].stationMap = c.map;
        TerminalWorld w(tk::WriteHypertextFile(d));
        TerminalWorld::Open();
        FollowPageLink(2);
        // The fourth frame is the one in which a valid map would have opened.
        TerminalWorld::Frames(4);
        EXPECT_EQ(g_QueuedFilm, 0) << "no film";
        EXPECT_EQ(CurrentHudMode(), HUD_TERMINAL) << "no map";
        // The page keeps its link, as an ignored map must not turn it into a map page, which has
        // none.
        EXPECT_EQ(TerminalWorld::View().linkCount, 1);
        EXPECT_NE(w.Errors().find(c.error), std::string::npos) << w.Errors();
    }
}

// The page reader of the speech display takes the terminal's pages: the link table after the
// text, and nothing read past the page's bytes.
TEST(Terminal, ThePageReaderKeepsInsideThePage) {
    tk::HypertextDescription d;
    d.pages[0].text = "Start " + tk::LinkText("go");
    d.pages[0].links = {{7, {3, 4, 5, 6}}};
    const tk::HypertextFile file = tk::WriteHypertextFile(d);
    // Page 0 starts right after the directory's 2048 bytes.
    const std::vector<std::uint8_t> page(file.bytes.begin() + 2048, file.bytes.end());
    PageLinks links;
    ASSERT_TRUE(ReadPage(page.data(), static_cast<std::uint32_t>(page.size()), links));
    EXPECT_EQ(links.count, 1);
    // The second of the link's four targets, which shows that they are read in the order they were
    // written.
    EXPECT_EQ(links.targets[0][1], 4);
    EXPECT_EQ(links.textOffset, 48u);
    // The link table's end is the page's last byte: read; one entry more runs past it.
    std::vector<std::uint8_t> tight(page.begin(), page.begin() + 48 + 13 + 12);
    EXPECT_TRUE(ReadPage(tight.data(), static_cast<std::uint32_t>(tight.size()), links));
    // Byte 8 holds the number of links. The page is cut to 48 + 13 + 12 = 73 bytes, with room for
    // one entry of 12; a second would end at 85.
    tight[8] = 2;
    EXPECT_FALSE(ReadPage(tight.data(), static_cast<std::uint32_t>(tight.size()), links));
    // A text whose end lies past the page.
    std::vector<std::uint8_t> unended(page.begin(), page.begin() + 48 + 5);
    // Byte 4 gets 48, a place inside the 53 bytes left, and the link count becomes 0, so the text
    // without an end is what gets the page refused.
    unended[4] = 48;
    unended[8] = 0;
    EXPECT_FALSE(ReadPage(unended.data(), static_cast<std::uint32_t>(unended.size()), links));
    // A text offset past the page.
    std::vector<std::uint8_t> far = page;
    // The text offset is stored low byte first, so this turns 0x0030, or 48, into 0x1030, or 4144.
    far[1] = 0x10;
    EXPECT_FALSE(ReadPage(far.data(), static_cast<std::uint32_t>(far.size()), links));
}

} // namespace
} // namespace world_test
