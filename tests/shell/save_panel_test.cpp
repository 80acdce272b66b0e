// The save and load panel over saved games in a test drive's folder: its rows and buttons, the
// pad and the pointer, the in-game save after the waiting image, the front end's load, the
// save-file fallback, and everything given back when it closes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_driver.h"
#include "plat/comdlg.h"
#include "plat/crt.h"
#include "plat/testing/clock.h"
#include "plat/testing/files.h"
#include "plat/testing/message_boxes.h"
#include "plat/user.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/pad_words.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "port_fixture.h"
#include "shell/save_panel.h"
#include "support/file_test_support.h"
#include "support/resource_test_support.h"
#include "support/save_files.h"
#include "support/save_panel_world.h"
#include "testkit/font_file.h"
#include "testkit/model_writer.h"
#include "testkit/resource_data.h"
#include "world/world_setup.h"

namespace {

using kalv::test::CountingData;
using kalv::test::SaveFileSpec;

// Counts the frames marked in use in the whole pool. The tests compare it with a count taken
// before the panel opened, so frames the world itself holds don't matter.
std::int32_t FramesInUse() {
    std::int32_t n = 0;
    for (int i = 0; i < kFramePoolSize; ++i)
        n += FrameAt(i)->inUse ? 1 : 0;
    return n;
}

// Counts active slots over the fixed slot table; like the frame count, it has meaning only as a
// difference between two moments of one test.
std::int32_t SlotsActive() {
    std::int32_t n = 0;
    for (const DrawSlot& slot : g_DrawSlots)
        n += slot.active ? 1 : 0;
    return n;
}

// Counts the section records whose flags have the allocated bit set. The flags are loaded
// explicitly for each record, so the total is a plain sum of separate reads and not one snapshot
// of the table.
std::int32_t SectionsAllocated() {
    std::int32_t n = 0;
    for (const SectionRecord& r : g_SectionRecords)
        n += (r.flags.load() & SectionFlag::kAllocated) ? 1 : 0;
    return n;
}

// A display driver that counts how often it leaves full screen and takes it again.
class SuspendCounter : public CGraphicsDriver {
public:
    SuspendCounter() : CGraphicsDriver(1, PixelMode::k16Bit) {}
    // The base operation is not called: the counter notes the request and does nothing to a
    // display.
    void Suspend() override { ++suspended; }
    void Reinstate() override { ++reinstated; }
    int suspended = 0;
    int reinstated = 0;
};

// Each test gets its own world with a temporary folder for saved games. The world must start
// before a panel can be opened; the helpers below write games, run frames and read the panel's
// state.
class SavePanel : public ::testing::Test {
protected:
    // The assertion is fatal, so a world that cannot start stops the test before its body runs,
    // with the collected errors as the message.
    void SetUp() override { ASSERT_TRUE(w.Start()) << files.Errors(); }

    void Write(const SaveFileSpec& spec) { kalv::test::WriteSaveFile(saves.Path(), spec); }
    // Saved games 1..n of the game, named GAME1 ...
    void WriteGames(std::uint32_t n) {
        // The number i sets everything about a game: its file, its name, its length of 100 * i
        // bytes and the start value of its data. GAME2 holds CountingData(200, 2), which the load
        // test compares byte for byte.
        for (std::uint32_t i = 1; i <= n; ++i)
            Write({i, "GAME" + std::to_string(i), kGameSaveValue,
                   CountingData(100 * i, static_cast<std::uint8_t>(i))});
    }
    // The leading :: is needed because inside the fixture the plain name SavePanel means the
    // fixture class, which hides the global function.
    CSavePanel& Panel() { return *::SavePanel(); }

    // The flags come in button order: Load, Save, Up, Down. {1, 0, 0, 1} therefore reads as Load
    // and Down on, Save and Up off.
    std::vector<std::int32_t> Enabled() {
        std::vector<std::int32_t> e;
        for (int b = 0; b < kPanelButtons; ++b)
            e.push_back(Panel().Button(b).enabled);
        return e;
    }

    // One frame of the panel with these pad bits pressed.
    std::int32_t Frame(std::uint32_t pressed = 0) {
        // The bits are set for this one update and cleared right after it, so a press cannot be
        // seen again by a later frame that passes none.
        g_Pad.pressed = pressed;
        const std::int32_t result = UpdateSavePanel();
        g_Pad.pressed = 0;
        return result;
    }

    // The world must stay declared before the references below it: members are initialised in
    // declaration order, and the references bind to parts of w.
    kalv::test::SavePanelWorld w;
    port_test::NumberedFiles& files = w.files;
    kalv::test::TempFolder& saves = w.saves;
    std::optional<kalv::test::CurrentDriver<kalv::test::FakeImageDriver>>& graphics = w.graphics;
    CoordFrame*& parent = w.parent;
};

TEST_F(SavePanel, WithoutSavedGamesEveryRowIsEmptyAndSaveWritesTheFirstFile) {
    ASSERT_EQ(OpenSavePanel(0, 1, 1, parent, 0, 0), 1) << files.Errors();
    EXPECT_EQ(g_SavePanelOpen, 1);
    // The expected position comes from measuring the text with the same font and not from a fixed
    // number, and the width must be above zero or the right-alignment check would show nothing.
    TextSize empty;
    MeasureText(kEmptySlotText, 0, empty);
    ASSERT_GT(empty.width, 0);
    for (int r = 0; r < kSavePanelRows; ++r) {
        SCOPED_TRACE(r);
        const PanelRow& row = Panel().Row(r);
        EXPECT_STREQ(row.text, kEmptySlotText);
        EXPECT_EQ(row.empty, 1);
        // Rows end at x 312 and stand 16 apart from y 40, so row 0 is at y 40 and row 9 at y 184.
        EXPECT_EQ(row.x, 312 - empty.width);
        EXPECT_EQ(row.y, 40 + 16 * r);
    }
    EXPECT_EQ(Enabled(), (std::vector<std::int32_t>{0, 1, 0, 1})) << "Load and Up disabled";

    const auto data = CountingData(300, 5);
    EXPECT_EQ(WriteSaveSlot("MY GAME", data.data(), 300), 1);
    EXPECT_EQ(Panel().Result(), SavePanelResult::kWorking);
    // A device of the test's own reads the folder back, so the check does not lean on what the
    // panel remembers. FindFirst followed by a null FindNext shows that exactly one file was
    // written.
    CDiskBackupDevice device;
    ASSERT_EQ(device.Mount(), BackupResult::kOk);
    const CBackupEntry* entry = device.FindFirst("*");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->fileName, "CTSG0001.SAV");
    EXPECT_STREQ(entry->saveName, "MY GAME");
    EXPECT_STREQ(entry->comment, "Kalvenor (Corbel Tinworks Ltd)");
    EXPECT_EQ(entry->value, kGameSaveValue);
    EXPECT_EQ(device.FindNext(), nullptr);
}

TEST_F(SavePanel, RowsListTheGamesOwnSavedGamesAtMostTenRightAligned) {
    // Twelve games are more than the ten rows, so the last two must be left out. File 13 has
    // another value than the game's and must be passed over as well.
    WriteGames(12);
    Write({13, "NOT THE GAME", 7, CountingData(10, 1)});
    // This replaces the second game's file. The literal is split after \x01 because a hex escape
    // takes every hex digit that follows: unsplit, the C of CODE would become part of the escape.
    Write({2,
           "TAB\tAND\x01"
           "CODE",
           kGameSaveValue, CountingData(10, 1)});
    ASSERT_EQ(OpenSavePanel(1, 0, 1, parent, 0, 0), 1) << files.Errors();
    EXPECT_EQ(Panel().Listed(), 10);
    const char* names[] = {"GAME1", "TAB AND CODE", "GAME3", "GAME4", "GAME5",
                           "GAME6", "GAME7",        "GAME8", "GAME9", "GAME10"};
    for (int r = 0; r < kSavePanelRows; ++r) {
        SCOPED_TRACE(r);
        const PanelRow& row = Panel().Row(r);
        EXPECT_STREQ(row.text, names[r]) << "control bytes show as blanks";
        EXPECT_EQ(row.empty, 0);
        // Position plus width gives the same right edge of 312 for every row, whatever the length
        // of its name.
        EXPECT_EQ(row.x + row.width, 312);
        EXPECT_EQ(row.y, 40 + 16 * r);
    }
    EXPECT_LT(Panel().Row(1).x, Panel().Row(0).x) << "a longer name starts further left";
    // The log numbers the listed games from 0, so GAME10 appears as entry 9. The trailing line
    // break in the search text keeps GAME1 from matching GAME10.
    const std::string debug = files.world.streams.debug.Text();
    EXPECT_NE(debug.find("0:: Filename=GAME1\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find("9:: Filename=GAME10\n"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("NOT THE GAME"), std::string::npos) << debug;
    EXPECT_NE(files.world.streams.stream.Text().find("Directory of Backup device"),
              std::string::npos);
}

TEST_F(SavePanel, ADeviceThatCannotBeOpenedOrListedIsNotReady) {
    kalv::test::TempFolder cd;
    files.world.c.drives.Map('G', cd.Path(), plat::DRIVE_CDROM, "CD", false);
    // The panel works on the current folder, so changing to the mapped CD drive is what makes the
    // opening fail.
    ASSERT_EQ(plat::_chdir("G:\\"), 0);
    EXPECT_EQ(OpenSavePanel(1, 0, 1, parent, 0, 0), 0) << "a CD cannot hold saved games";
    EXPECT_EQ(WriteSaveSlot("X", "x", 1), 0);
    EXPECT_EQ(Panel().Result(), SavePanelResult::kWriteFailed);
    // A failed opening still leaves a panel that answers Result, so it has to be closed before the
    // next one is opened.
    CloseSavePanel();

    ASSERT_EQ(plat::_chdir("F:\\"), 0);
    // The current folder is an ordinary one again; now only the missing file system object stands
    // in the way of the listing.
    g_pFileSystem = nullptr;
    EXPECT_EQ(OpenSavePanel(1, 0, 1, parent, 0, 0), 0) << "no folder listing";
    CloseSavePanel();
    EXPECT_EQ(g_SavePanelOpen, 0);
}

// Sections memory that is all taken keeps the button models queued for good: the panel waits
// for them only so long, then ends as one whose device failed, with one line saying so.
TEST_F(SavePanel, ButtonModelsThatNeverArriveEndTheWaitAsAFailedOpening) {
    // The wait is measured on this virtual clock, which starts at 1000 and moves on while the
    // panel waits, so the test needn't sit through the real time.
    plat::testing::VirtualClock clock(1000);
    clock.SetStepWhileSpinning(250, 4);
    std::vector<std::int32_t> taken;
    // Takes sections until Allocate answers with a negative number. Each one is kept in the list
    // so that the test can give all of them back at its end.
    for (std::int32_t section = Allocate(1); section >= 0; section = Allocate(1))
        taken.push_back(section);
    ASSERT_FALSE(taken.empty());
    // The counts are taken before the opening so that the closing can be held to them: a panel
    // that gave up waiting must still return its frames and slots.
    const std::int32_t frames = FramesInUse();
    const std::int32_t slots = SlotsActive();

    EXPECT_EQ(OpenSavePanel(1, 0, 1, parent, 0, 0), 0);
    EXPECT_EQ(Frame(0x40), SavePanelResult::kWorking) << "a panel that cannot be used does nothing";
    EXPECT_EQ(WriteSaveSlot("X", "x", 1), 0);
    EXPECT_GE(clock.Now(), 1000u + kPanelModelWaitMilliseconds);
    // The whole error text is compared, so the frame and the refused write after the failed
    // opening must not add a second message.
    EXPECT_EQ(files.Errors(),
              "Save panel: its button models did not load within 10 seconds; the panel closes\n");
    CloseSavePanel();
    EXPECT_EQ(FramesInUse(), frames);
    EXPECT_EQ(SlotsActive(), slots);
    for (std::int32_t section : taken)
        DeAllocate(section);
}

TEST_F(SavePanel, PadAndPointerMoveTheFocusAndTheRow) {
    // These are bits of the pad word handed to Frame, where kOk presses the focused button and
    // kCancel ends the panel.
    constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000, kOk = 0x40, kCancel = 0x80;
    // For kPad the value holds pad bits. For kEnter and kLeftPress it is a hot area number: 0 to 3
    // are the buttons and 4 + r is row r. A right press ignores it.
    struct Step {
        enum Kind { kPad, kEnter, kLeftPress, kRightPress } kind;
        std::uint32_t value;
    };
    // The focus, row and enabled flags are those expected after all steps; result is what one more
    // frame without input returns.
    struct Case {
        const char* what;
        std::int32_t save, load;
        std::uint32_t games;
        std::vector<Step> steps;
        std::int32_t focused, row;
        std::vector<std::int32_t> enabled;
        std::int32_t result;
    };
    // In the row 9 case the pointer first puts the focus on Down, then OK is pressed ten times.
    // Nine presses move the row from 0 to 9, where Down goes off, and the tenth changes nothing.
    // Load is off there because three games fill only rows 0 to 2. Focus may rest on a button that
    // is off, as the step from Load to Save shows.
    const std::vector<Case> cases = {
        {"loading: Load focused, Save off", 0, 1, 3, {}, kLoadButton, 0, {1, 0, 0, 1}, 0},
        {"saving: Save focused, Load off", 1, 0, 3, {}, kSaveButton, 0, {0, 1, 0, 1}, 0},
        {"the down control follows the next link",
         0,
         1,
         3,
         {{Step::kPad, kDown}},
         kSaveButton,
         0,
         {1, 0, 0, 1},
         0},
        {"the up control follows the previous link",
         0,
         1,
         3,
         {{Step::kPad, kUp}},
         kDownButton,
         0,
         {1, 0, 0, 1},
         0},
        {"OK on Down moves the row; Up comes on",
         0,
         1,
         3,
         {{Step::kEnter, kDownButton}, {Step::kPad, kOk}},
         kDownButton,
         1,
         {1, 0, 1, 1},
         0},
        {"Down stops at row 9 and goes off; Load off on an empty row",
         0,
         1,
         3,
         {{Step::kEnter, kDownButton},
          {Step::kPad, kOk},
          {Step::kPad, kOk},
          {Step::kPad, kOk},
          {Step::kPad, kOk},
          {Step::kPad, kOk},
          {Step::kPad, kOk},
          {Step::kPad, kOk},
          {Step::kPad, kOk},
          {Step::kPad, kOk},
          {Step::kPad, kOk}},
         kDownButton,
         9,
         {0, 0, 1, 0},
         0},
        {"Up back to row 0 goes off again",
         0,
         1,
         3,
         {{Step::kEnter, kDownButton},
          {Step::kPad, kOk},
          {Step::kEnter, kUpButton},
          {Step::kPad, kOk},
          {Step::kPad, kOk}},
         kUpButton,
         0,
         {1, 0, 0, 1},
         0},
        {"a left press on a row selects it",
         0,
         1,
         3,
         {{Step::kLeftPress, 4 + 5}},
         kLoadButton,
         5,
         {0, 0, 1, 1},
         0},
        {"a left press on a button presses it",
         0,
         1,
         3,
         {{Step::kLeftPress, kDownButton}},
         kDownButton,
         1,
         {1, 0, 1, 1},
         0},
        {"the cancel control cancels",
         0,
         1,
         3,
         {{Step::kPad, kCancel}},
         kLoadButton,
         0,
         {1, 0, 0, 1},
         SavePanelResult::kCancelled},
        {"a right press cancels",
         0,
         1,
         3,
         {{Step::kRightPress, 0}},
         kLoadButton,
         0,
         {1, 0, 0, 1},
         SavePanelResult::kCancelled},
        {"Load is off without a game even when loading is allowed",
         1,
         1,
         0,
         {},
         kLoadButton,
         0,
         {0, 1, 0, 1},
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // All cases share one fixture, so the games of the case before have to go first; the case
        // without games would otherwise still find three.
        for (const auto& entry : std::filesystem::directory_iterator(saves.Path()))
            std::filesystem::remove(entry.path());
        WriteGames(k.games);
        ASSERT_EQ(OpenSavePanel(0, k.save, k.load, parent, 0, 0), 1);
        for (const Step& s : k.steps) {
            if (s.kind == Step::kPad) Frame(s.value);
            // The area events are 1 for the pointer entering, 4 for a left press and 7 for a right
            // press.
            if (s.kind == Step::kEnter) SavePanelAreaEvent(1, static_cast<std::uint8_t>(s.value));
            if (s.kind == Step::kLeftPress) {
                SavePanelAreaEvent(4, static_cast<std::uint8_t>(s.value));
            }
            if (s.kind == Step::kRightPress) SavePanelAreaEvent(7, 0);
        }
        EXPECT_EQ(Panel().Focused(), k.focused);
        EXPECT_EQ(Panel().SelectedRow(), k.row);
        EXPECT_EQ(Enabled(), k.enabled);
        // This extra frame presses nothing, so a cancellation must outlast the step that caused
        // it. It also comes before the look checks, which read what the update left in each
        // button.
        EXPECT_EQ(Frame(), k.result);
        for (int b = 0; b < kPanelButtons; ++b) {
            const PanelButton& button = Panel().Button(b);
            EXPECT_EQ(button.focused, b == k.focused ? 1 : 0) << "button " << b;
            // Each button owns four draw records in a row: 0 focused, 1 not focused, and 2 more
            // when it is off. Save without focus and off shows 1 * 4 + 3 = 7; Down focused and on
            // shows 3 * 4 + 0 = 12.
            const int look = (button.focused ? 0 : 1) + (button.enabled ? 0 : 2);
            EXPECT_EQ(button.current, b * 4 + look) << "button " << b << " shows its look";
        }
        // The views draw exactly the four shown looks.
        g_VisibleList.count = 0;
        EXPECT_EQ(DrawSavePanel(), 0);
        // The list was emptied just before drawing, so its count is the panel's own, and the
        // entries must follow button order.
        ASSERT_EQ(g_VisibleList.count, kPanelButtons);
        for (int b = 0; b < kPanelButtons; ++b) {
            EXPECT_EQ(g_VisibleList.entries[b], Panel().DrawRecord(Panel().Button(b).current).slot);
        }
        CloseSavePanel();
    }
}

// An in-game save or load runs only once the panel was drawn with its waiting image: the world
// writes its saved game through the panel (a new file), or reads the row's saved game, at the
// frame after the drawing. The result says whether it did: the world here refuses the row's
// bytes, which are no saved game.
TEST_F(SavePanel, AnInGameActionRunsOnlyAfterTheWaitingImageWasDrawn) {
    WriteGames(1);
    // The in-game action needs the save buffer's section to exist beforehand. The test owns it, so
    // it frees it at the end and sets the global back to -1.
    g_SaveBufferSection = Allocate(35);
    ASSERT_GE(g_SaveBufferSection, 0);
    kalv::test::LibraryStreams streams;
    struct Case {
        std::int32_t save, load;
        std::int32_t result;
    };
    const Case cases[] = {
        {1, 0, SavePanelResult::kDone},
        {0, 1, SavePanelResult::kWriteFailed},
    };
    // What the world's action leaves behind: a second saved game, or the refusal on cerr.
    const auto acted = [&](const Case& k) {
        // The one saved game written above is file 1, so a save into an empty row makes file 2.
        return k.save ? std::filesystem::exists(saves.File("CTSG0002.SAV"))
                      : streams.error.Text().find("Saved game:") != std::string::npos;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.save ? "save" : "load");
        ASSERT_EQ(OpenSavePanel(0, k.save, k.load, parent, 0, 0), 1);
        // Save writes into the row below the saved game.
        if (k.save) Panel().SelectRow(1);
        // Only one action is allowed in each case, and its button has the focus from the start, so
        // OK alone asks for it. The frame returns 0 because the action is merely noted: 1 for
        // save, 0 for load.
        EXPECT_EQ(Frame(0x40), 0);
        EXPECT_EQ(Panel().PendingAction(), k.save ? 1 : 0);
        EXPECT_EQ(Frame(0x40), 0) << "a second OK while the action waits does nothing";
        EXPECT_EQ(Frame(), 0);
        EXPECT_FALSE(acted(k)) << "not before the waiting image was drawn";
        // Drawing sets the drawn mark, and the next update runs the action because of it. However
        // many updates pass without a drawing, the action stays pending.
        DrawSavePanelOverlay();
        EXPECT_EQ(Panel().Drawn(), 1);
        EXPECT_EQ(Frame(), k.result);
        EXPECT_TRUE(acted(k)) << streams.error.Text();
        // Both marks are cleared with the action, so it cannot run a second time on a later frame.
        EXPECT_EQ(Panel().PendingAction(), -1);
        EXPECT_EQ(Panel().Drawn(), 0);
        CloseSavePanel();
    }
    DeAllocate(g_SaveBufferSection);
    g_SaveBufferSection = -1;
}

TEST_F(SavePanel, TheFrontEndsLoadReadsTheRowIntoTheSaveBuffer) {
    WriteGames(2);
    ASSERT_EQ(OpenSavePanel(1, 0, 1, parent, 0, 0), 1);
    // Area 4 + 1 is the second row, which holds GAME2. With 1 as the first argument of the
    // opening, the press on Load then reads the file within the event itself, with no frame or
    // drawing in between.
    SavePanelAreaEvent(4, 4 + 1);
    SavePanelAreaEvent(4, kLoadButton);
    EXPECT_EQ(Panel().Result(), SavePanelResult::kLoaded);
    ASSERT_EQ(SaveBufferSize(), kSaveBufferSize);
    // The sum is 202 for the 200 data bytes of GAME2; the buffer starts with those data bytes, as
    // the comparison below shows.
    EXPECT_EQ(SavedGameLength(), 80u + 200u - 78u);
    const auto* p = static_cast<const std::uint8_t*>(LockSaveBuffer());
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + 200), CountingData(200, 2));
    UnlockSaveBuffer();
    CloseSavePanel();

    ASSERT_EQ(OpenSavePanel(1, 0, 1, parent, 0, 0), 1);
    // The file is cut after the panel has listed it, so the row still offers the game and the
    // failure comes only when it is read.
    std::filesystem::resize_file(saves.File("CTSG0001.SAV"), 60);
    SavePanelAreaEvent(4, kLoadButton);
    EXPECT_EQ(Panel().Result(), SavePanelResult::kReadFailed);
    EXPECT_EQ(SaveBufferSize(), 0u) << "a failed read gives the buffer back";
}

TEST_F(SavePanel, AFolderThatRefusesTheSaveFallsBackToTheChosenFolder) {
    kalv::test::TempFolder other;
    // F: is mapped anew over the same saves folder, this time so that it refuses the save, while
    // E: takes files. The current folder is F:, so the first write goes there and fails.
    files.world.c.drives.Map('F', saves.Path(), plat::DRIVE_FIXED, "", false);
    files.world.c.drives.Map('E', other.Path());
    ASSERT_EQ(plat::_chdir("F:\\"), 0);
    plat::testing::MessageBoxScript boxes;
    plat::testing::OpenFileDialogScript dialogs;
    // The answers are queued before the save because WriteSaveSlot shows its boxes and the dialog
    // before it returns.
    boxes.Answer(plat::IDOK);
    dialogs.Choose("E:\\CTSG0001.SAV");
    ASSERT_EQ(OpenSavePanel(0, 1, 0, parent, 0, 0), 1);
    const auto data = CountingData(64, 3);
    // Full screen is left for the boxes and the dialog and taken again afterwards.
    graphics.reset();
    // The world's own driver was released on the line above so that the counting one can become
    // the current driver in its place.
    kalv::test::CurrentDriver<SuspendCounter> display{g_hPrimaryDriver};
    CGraphicsDevice device;
    g_pGraphicsDevice = &device;

    EXPECT_EQ(WriteSaveSlot("FIRST", data.data(), 64), 1);
    EXPECT_EQ(Panel().Result(), SavePanelResult::kWorking);
    EXPECT_TRUE(std::filesystem::exists(other.File("CTSG0001.SAV")));
    char cwd[plat::MAX_PATH];
    // The save went to E:, yet the program's current folder must be F: again, or later relative
    // paths would lead elsewhere.
    EXPECT_EQ(std::string(plat::_getcwd(cwd, sizeof cwd)), "F:\\") << "the folder comes back";
    // The order matters: first the question whether to go on, then, once the file is saved, the
    // information about where saved games belong.
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Unable to write to local device");
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].type, plat::MB_OKCANCEL | plat::MB_SETFOREGROUND);
    EXPECT_EQ(shown[1].text,
              "To use saved games,\n they must be in the same directory as the executable");
    EXPECT_EQ(shown[1].caption, "Information");
    EXPECT_EQ(shown[1].type, plat::MB_ICONINFORMATION | plat::MB_SETFOREGROUND);
    auto dialog = dialogs.Shown();
    ASSERT_EQ(dialog.size(), 1u);
    EXPECT_EQ(dialog[0].filter, "Kalvenor Save Game|*.sav");
    EXPECT_EQ(dialog[0].defaultExtension, "sav");
    EXPECT_EQ(dialog[0].flags, plat::OFN_HIDEREADONLY | plat::OFN_NOREADONLYRETURN);
    EXPECT_EQ(dialog[0].fileBufferSize, 128u);

    // The remembered folder takes the next save without asking.
    EXPECT_EQ(WriteSaveSlot("SECOND", data.data(), 64), 1);
    EXPECT_TRUE(std::filesystem::exists(other.File("CTSG0002.SAV")));
    // The counts are still those of the first save, so the second one showed neither a box nor the
    // dialog.
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    // These are totals over both saves. Equal numbers mean that full screen was taken again as
    // often as it was left.
    EXPECT_EQ(display.driver->suspended, 2);
    EXPECT_EQ(display.driver->reinstated, 2);
}

TEST_F(SavePanel, CancellingTheFallbackGivesUp) {
    files.world.c.drives.Map('F', saves.Path(), plat::DRIVE_FIXED, "", false);
    ASSERT_EQ(plat::_chdir("F:\\"), 0);
    plat::testing::MessageBoxScript boxes;
    plat::testing::OpenFileDialogScript dialogs;
    // The answers are used in order: the first save gets Cancel on its box and never reaches the
    // dialog; the second gets OK, then cancels in the dialog. That makes two boxes but one dialog.
    boxes.Answer(plat::IDCANCEL);
    boxes.Answer(plat::IDOK);
    dialogs.Cancel();
    ASSERT_EQ(OpenSavePanel(0, 1, 0, parent, 0, 0), 1);
    EXPECT_EQ(WriteSaveSlot("GAME", "data", 4), 0) << "Cancel on the box";
    EXPECT_EQ(Panel().Result(), SavePanelResult::kWriteFailed);
    EXPECT_EQ(WriteSaveSlot("GAME", "data", 4), 0) << "Cancel in the dialog";
    EXPECT_EQ(Panel().Result(), SavePanelResult::kWriteFailed);
    EXPECT_EQ(boxes.Shown().size(), 2u) << "no information without a save";
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    char cwd[plat::MAX_PATH];
    EXPECT_EQ(std::string(plat::_getcwd(cwd, sizeof cwd)), "F:\\");
}

TEST_F(SavePanel, ClosingGivesBackTheImageModelsFramesSlotsAndSections) {
    WriteGames(2);
    // The counts are taken once, before the first round, and each closing is held to them, so even
    // a single lost item in one round shows.
    const std::int32_t frames = FramesInUse();
    const std::int32_t slots = SlotsActive();
    const std::int32_t sections = SectionsAllocated();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The first argument alternates between 0 and 1, so both ways of opening the panel are
        // checked for what they give back.
        ASSERT_EQ(OpenSavePanel(round % 2, 1, 1, parent, 0, 0), 1);
        CResource* image = files.world.Loaded(kSavePanelImage);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->ReferenceCount(), 1u);
        EXPECT_EQ(FramesInUse(), frames + kPanelDrawRecords);
        EXPECT_EQ(SlotsActive(), slots + kPanelDrawRecords);
        // The opening returns 1 only once its models have arrived, so every draw record's node
        // must be ready here without further waiting.
        for (int d = 0; d < kPanelDrawRecords; ++d)
            ASSERT_EQ(ModelNodeWaitState(Panel().DrawRecord(d).node), ModelNodeWait::kReady);
        CloseSavePanel();
        // The image is looked up again because the closing may have removed it, which would leave
        // the old pointer dangling. Staying loaded with no references is accepted too.
        image = files.world.Loaded(kSavePanelImage);
        EXPECT_TRUE(image == nullptr || image->ReferenceCount() == 0u);
        EXPECT_EQ(FramesInUse(), frames);
        EXPECT_EQ(SlotsActive(), slots);
        EXPECT_EQ(SectionsAllocated(), sections);
    }
    EXPECT_EQ(files.Errors(), "");
}

TEST_F(SavePanel, HotAreasCoverTheButtonsThenTheRowsAndAreLogged) {
    WriteGames(1);
    ASSERT_EQ(OpenSavePanel(1, 0, 1, parent, 0, 0), 1);
    struct Area {
        CRect rect;
        std::int32_t item;
    };
    std::vector<Area> areas;
    RenderScene(); // the frames' places on the screen, as the front end has drawn them
    // Cleared after the opening and the drawing, since the opening logs the listed games and the
    // log is compared as a whole below.
    files.world.streams.debug.Clear();
    // The callback captures nothing, so the list travels through the context pointer and is cast
    // back inside.
    Panel().AddHotAreas(
        [](const CRect& rect, std::int32_t item, void* context) {
            static_cast<std::vector<Area>*>(context)->push_back({rect, item});
        },
        &areas);
    // Four buttons and ten rows make 14 areas. Empty rows count too: only one game exists here.
    ASSERT_EQ(areas.size(), 14u);
    std::string expected;
    for (std::int32_t i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        const CRect& r = areas[static_cast<std::size_t>(i)].rect;
        EXPECT_EQ(areas[static_cast<std::size_t>(i)].item, i);
        if (i < kPanelButtons) {
            EXPECT_GT(r.width, 0) << "a button's model covers part of the screen";
            EXPECT_GT(r.height, 0);
        } else {
            const PanelRow& row = Panel().Row(i - kPanelButtons);
            // CRect takes width and height before x and y, while the log line below gives x and y
            // first.
            EXPECT_EQ(r, CRect(static_cast<std::int16_t>(row.width),
                               static_cast<std::int16_t>(row.height),
                               static_cast<std::int16_t>(row.x), static_cast<std::int16_t>(row.y)));
        }
        expected += "Adding Hot Area (" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                    std::to_string(r.width) + "," + std::to_string(r.height) + ")\n";
    }
    EXPECT_EQ(files.world.streams.debug.Text(), expected);
    // The buttons stand one above the other.
    EXPECT_NE(areas[0].rect.y, areas[1].rect.y);
}

} // namespace
