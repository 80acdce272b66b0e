// The save and load panel: creation with its rows and button models, the pad and the pointer,
// the slot writes with the save-file fallback and the reads, and the calls the world, the views
// and the front end make on the open panel.
#include "shell/save_panel.h"

#include <cstdio>
#include <memory>

#include "core/output_stream.h"
#include "core/resource_manager.h"
#include "crew/speech_boxes.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "graphics/raster_commands.h"
#include "menu/menu_scene.h"
#include "menu/star_field.h"
#include "plat/comdlg.h"
#include "plat/crt.h"
#include "plat/kernel.h"
#include "plat/user.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/pad_state.h"
#include "port/pad_words.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "shell/game_window.h"
#include "shell/hot_areas.h"
#include "world/saved_game.h"
#include "world/world_driver.h"

namespace {

// The control words the panel reads: the game's up, down, OK and cancel controls.
constexpr int kUpControl = 6;
constexpr int kDownControl = 7;
constexpr int kOkControl = 10;
constexpr int kCancelControl = 11;

// The sixteen models' sector rows in the model file, in draw-record order.
struct SectorRow {
    std::int16_t first;
    std::int16_t count;
};
// The index is button * 4 + look, as MakeButtons uses it. The rows follow each other without gaps:
// {0, 3} covers sectors 0 to 2 and the next row starts at 3.
constexpr SectorRow kModelRows[kPanelDrawRecords] = {
    {0, 3},  {3, 2},  {5, 3},  {8, 2},  {10, 3}, {13, 2}, {15, 3}, {18, 2},
    {20, 3}, {23, 2}, {25, 3}, {28, 2}, {30, 3}, {33, 2}, {35, 3}, {38, 2},
};

// One x, y, z place per button, shared by its four looks, and one pair of rotations for all the
// models.
struct ButtonLayout {
    std::int32_t place[kPanelButtons][3];
    std::int32_t rotateX, rotateY;
};
constexpr ButtonLayout kFrontEndLayout = {
    {{350, 360, 500}, {350, 140, 500}, {350, -80, 500}, {350, -300, 500}}, 0, 2173};
constexpr ButtonLayout kInGameLayout = {
    {{-300, -300, 1000}, {-300, -80, 1000}, {-300, 140, 1000}, {-300, 360, 1000}}, 2048, 125};

// Previous and next button of each button.
constexpr std::int32_t kLinks[kPanelButtons][2] = {{kDownButton, kSaveButton},
                                                   {kLoadButton, kUpButton},
                                                   {kSaveButton, kDownButton},
                                                   {kUpButton, kLoadButton}};

// Rows are right-aligned at x 312 and step down from y 40, so row 3 stands at y 40 + 16 * 3 = 88.
constexpr std::int32_t kRowRight = 312;
constexpr std::int32_t kRowTop = 40;
constexpr std::int32_t kRowStep = 16;
constexpr std::int32_t kSelectedColour = 7;
constexpr std::int32_t kRowColour = 2;
// The words of a failed in-game save or load, right-aligned above the rows, by pending action.
constexpr const char* kFailureWords[2] = {"The game could not be loaded",
                                          "The game could not be saved"};
constexpr const char* kFailureKeyWords = "Press a key to go back to the game";
// The two failure lines stand at y 8 and y 22, which keeps them above the first row at y 40.
constexpr std::int32_t kFailureTop = 8;
constexpr std::int32_t kFailureStep = 14;

// The one open panel, owned by OpenSavePanel and CloseSavePanel; null while none is open, which
// the free functions below test before each call.
CSavePanel* g_pSavePanel = nullptr;
// The in-game panel's pointer areas are game areas of this owner; the talk menus' callback is
// kept aside while they report to the panel.
const std::uintptr_t kGameAreaOwner = reinterpret_cast<std::uintptr_t>(&g_pSavePanel);
GameAreaCallbackFn g_keptGameAreaCallback = nullptr;

// The folder in which a save succeeded after the device's own folder refused it; later failed
// writes try it first.
char g_SaveFolder[BackupDriveRecord::kFolderSize] = {};

// The draw record of a button's look that its two flags choose.
int LookOf(std::int32_t focused, std::int32_t enabled) {
    // The enum's value is used as an index into PanelButton::looks, so the order of ButtonLook
    // must match the order of the four models of each button in kModelRows.
    const ButtonLook look =
        focused ? (enabled ? ButtonLook::kFocusedEnabled : ButtonLook::kFocusedDisabled)
                : (enabled ? ButtonLook::kUnfocusedEnabled : ButtonLook::kUnfocusedDisabled);
    return static_cast<int>(look);
}

// The text is measured after SaveRowText has cut and cleaned it, so the width is that of the text
// shown. A row 100 wide starts at x 312 - 100 = 212.
void PlaceRow(PanelRow& row, std::int32_t index, const char* text) {
    SaveRowText(row.text, text);
    TextSize size;
    MeasureText(row.text, 0, size);
    row.width = size.width;
    row.height = size.height;
    row.x = kRowRight - size.width;
    row.y = kRowTop + kRowStep * index;
}

} // namespace

// Copies at most kSaveTextSize characters and ends the text in the one extra byte, so a longer
// name is cut. Control characters become blanks.
void SaveRowText(char (&out)[kSaveTextSize + 1], const char* name) {
    std::size_t i = 0;
    for (; i < kSaveTextSize && name[i] != 0; ++i) {
        // Compared as unsigned, because with a signed char the codes from 128 up would be negative
        // and would turn into blanks too.
        const auto c = static_cast<unsigned char>(name[i]);
        out[i] = c < 32 ? ' ' : name[i];
    }
    out[i] = 0;
}

// ---- life ----------------------------------------------------------------------------------

CSavePanel::CSavePanel(std::int32_t fromFrontEnd, std::int32_t saveAllowed,
                       std::int32_t loadAllowed, CoordFrame* parent, std::int32_t value0,
                       std::int32_t value1)
    : m_parent(parent), m_values{value0, value1}, m_fromFrontEnd(fromFrontEnd),
      m_loadAllowed(loadAllowed), m_saveAllowed(saveAllowed) {
    // m_imageHeld remembers whether this Get succeeded, so that the destructor releases the image
    // only when the panel holds it.
    if (g_pVezRes) {
        m_imageHeld = g_pVezRes->Get(kSavePanelImage, ResourceType::kBitmap, 1) != nullptr;
    }
    // On a failed mount the constructor ends before it requests a model or a frame, and m_result
    // is not set to kWorking.
    if (m_device.Mount() != BackupResult::kOk || !m_device.IsMounted()) {
        m_device.Unmount();
        return;
    }
    m_deviceReady = 1;
    // The rows must be listed before the buttons are made: MakeButtons reads whether the selected
    // row is empty to decide if Load starts enabled.
    ListSaves();
    if (!MakeButtons()) {
        // Without its buttons the panel cannot be used: it ends as one whose device failed.
        *cerr << "Save panel: its button models did not load within "
              << kPanelModelWaitMilliseconds / 1000 << " seconds; the panel closes\n";
        // The models, frames and slots made before the wait ran out stay in m_records; the
        // destructor gives them back.
        m_device.Unmount();
        m_deviceReady = 0;
        return;
    }
    m_redraw = 1;
    m_result = SavePanelResult::kWorking;
}

CSavePanel::~CSavePanel() {
    m_device.Unmount();
    if (m_imageHeld && g_pVezRes) g_pVezRes->Release(kSavePanelImage);
    // A record may be only partly filled when MakeButtons failed or a frame was not made, so node,
    // slot and frame are each tested on their own.
    for (PanelDrawRecord& d : m_records) {
        if (d.node >= 0) ReleaseModel(d.node);
    }
    UnloadSpriteSet(-1);
    for (PanelDrawRecord& d : m_records) {
        // The slots go with their frames: a slot left behind would keep a freed frame and use
        // up the render list over repeated openings.
        if (d.slot >= 0) FreeDrawSlot(d.slot);
        if (d.frame) FreeFrame(d.frame);
        d = PanelDrawRecord();
    }
}

// Every row first gets the empty text, then the game's saves overwrite the rows from the top, so
// the rows after the last save stay marked empty.
void CSavePanel::ListSaves() {
    for (std::int32_t r = 0; r < kSavePanelRows; ++r) {
        PlaceRow(m_rows[r], r, kEmptySlotText);
        m_rows[r].empty = 1;
    }
    std::int32_t listed = 0;
    for (CBackupEntry* e = m_device.FindFirst("*"); e != nullptr && listed < kSavePanelRows;
         e = m_device.FindNext()) {
        // Entries with another value are skipped without using up a row: the third entry lands in
        // row 1 if one of the two before it is not a game save.
        if (e->value != kGameSaveValue) continue;
        // The row number given here is the one that WriteOnce and ReadSlot later pass to
        // FindGameSave as m_selected, so both must count only the listed saves.
        ListGameSave(listed, *e);
        PlaceRow(m_rows[listed], listed, e->saveName);
        m_rows[listed].empty = 0;
        ++listed;
    }
    m_listed = listed;
    m_device.PrintDirectory();
}

// Requests all sixteen models, waits for them, then sets up the buttons. Answers false only when
// the wait runs out.
bool CSavePanel::MakeButtons() {
    const ButtonLayout& layout = m_fromFrontEnd ? kFrontEndLayout : kInGameLayout;
    for (std::int32_t d = 0; d < kPanelDrawRecords; ++d) {
        PanelDrawRecord& record = m_records[d];
        // Four records in a row belong to one button: record 6 is button 1 with look 2, and takes
        // the place of button 1.
        const std::int32_t* place = layout.place[d / 4];
        record.node = RequestModel(kSavePanelModelFile, kModelRows[d].first, kModelRows[d].count,
                                   kSavePanelModelUser);
        record.frame = NewFrame(m_parent);
        if (record.frame) {
            SetFramePosition(record.frame, place[0], place[1], place[2]);
            record.slot = AddDrawSlot(record.frame, static_cast<std::int16_t>(record.node));
            RotateFrameX(record.frame, layout.rotateX);
            RotateFrameY(record.frame, layout.rotateY);
        }
        record.active = 1;
    }
    // Only the last model requested is watched, and a negative node skips the wait altogether.
    const std::int32_t last = m_records[kPanelDrawRecords - 1].node;
    const std::uint32_t start = plat::GetTickCount();
    while (last >= 0 && ModelNodeWaitState(last) == ModelNodeWait::kWaiting) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 milliseconds.
        if (plat::GetTickCount() - start >= kPanelModelWaitMilliseconds) return false;
        BeginFrame();
        EndFrame();
    }

    for (std::int32_t b = 0; b < kPanelButtons; ++b) {
        PanelButton& button = m_buttons[b];
        button.x = layout.place[b][0];
        button.y = layout.place[b][1];
        button.z = layout.place[b][2];
        // The same numbering as in m_records: button 2 owns the records 8 to 11.
        for (std::int32_t look = 0; look < 4; ++look)
            button.looks[look] = b * 4 + look;
        // The links form a closed ring through Load, Save, Up and Down, so moving the focus never
        // runs off an end.
        button.previous = kLinks[b][0];
        button.next = kLinks[b][1];
        button.enabled = 1;
        button.focused = 0;
        button.active = 1;
    }
    // Load has the focus unless loading is not allowed, and then Save has it. The test for saving
    // comes second, so with neither allowed the focus is on Load, shown disabled.
    m_focused = kLoadButton;
    if (!m_loadAllowed) {
        m_focused = kSaveButton;
        m_buttons[kLoadButton].enabled = 0;
    }
    if (!m_saveAllowed) {
        m_focused = kLoadButton;
        m_buttons[kSaveButton].enabled = 0;
    }
    // There is no row above the first. Press and SelectRow keep the same rule when the selection
    // moves.
    if (m_selected == 0) m_buttons[kUpButton].enabled = 0;
    if (m_rows[m_selected].empty) m_buttons[kLoadButton].enabled = 0;
    for (std::int32_t b = 0; b < kPanelButtons; ++b) {
        PanelButton& button = m_buttons[b];
        // The look is set directly and not through SetLook, because no model is being shown yet
        // that would have to change places with another.
        button.focused = b == m_focused;
        button.current = button.looks[LookOf(button.focused, button.enabled)];
    }
    return true;
}

// ---- looks ---------------------------------------------------------------------------------

void CSavePanel::SetLook(std::int32_t b, std::int32_t focused, std::int32_t enabled) {
    // The flags are stored even when the look stays the same; the early return below skips only
    // the exchange of the models.
    PanelButton& button = m_buttons[b];
    button.focused = focused;
    button.enabled = enabled;
    const std::int32_t shown = button.looks[LookOf(focused, enabled)];
    if (shown == button.current) return;
    // The model shown takes the button's place, the one it replaces takes the other's.
    CoordFrame* was = m_records[button.current].frame;
    CoordFrame* now = m_records[shown].frame;
    if (was && now) {
        // Both translations are copied before either frame is moved, otherwise the second move
        // would use the place just written by the first.
        const LongVector a = was->local.translation;
        const LongVector c = now->local.translation;
        SetFramePosition(was, c.x, c.y, c.z);
        SetFramePosition(now, a.x, a.y, a.z);
    }
    button.current = shown;
}

// Changes only the enabled flag; a button that has the focus keeps it when it is disabled.
void CSavePanel::Enable(std::int32_t b, std::int32_t enabled) {
    SetLook(b, m_buttons[b].focused, enabled);
}

// Has to follow each change of m_selected, since an empty row cannot be loaded.
void CSavePanel::RefreshLoad() {
    Enable(kLoadButton, m_loadAllowed && !m_rows[m_selected].empty ? 1 : 0);
}

void CSavePanel::Focus(std::int32_t b) {
    if (b < 0 || b >= kPanelButtons || !m_deviceReady) return;
    // The old button loses the focus look first, so one button at a time shows it. Disabled
    // buttons can take the focus too; Press then does nothing with Load or Save.
    if (m_focused != b) SetLook(m_focused, 0, m_buttons[m_focused].enabled);
    m_focused = b;
    SetLook(b, 1, m_buttons[b].enabled);
}

// ---- input ---------------------------------------------------------------------------------

std::int32_t CSavePanel::Update() {
    // While the message stands m_result already holds the failure, so a caller that closes the
    // panel on the result has to ask SavePanelShowsFailure first. No control moves the focus or
    // presses a button in this state.
    if (m_failureShown) {
        // Any key takes the player back to the game, with the failure result.
        if (g_Pad.pressed != 0) m_failureShown = 0;
        return m_result;
    }
    // The areas are added once, in the first Update after DrawOverlay has run. The front end adds
    // its areas itself through AddSavePanelHotAreas.
    if (!m_fromFrontEnd && m_rendered && !m_areasAdded) AddGameAreas();
    if (ControlPressed(kUpControl)) {
        Focus(m_buttons[m_focused].previous);
    } else if (ControlPressed(kDownControl)) {
        Focus(m_buttons[m_focused].next);
    }
    // The focus has already moved, so OK pressed in the same pass as Up or Down acts on the newly
    // focused button.
    if (ControlPressed(kOkControl)) {
        Press();
    } else if (ControlPressed(kCancelControl)) {
        Cancel();
    }
    // An in-game action takes three steps: Press sets m_pending and m_actionReady, DrawOverlay
    // then draws the panel's image and sets m_drawn, and the next Update does the work. The image
    // is therefore drawn before the read or write holds up the loop.
    if (m_drawn && m_pending >= 0) {
        const std::int32_t action = m_pending;
        const std::int32_t done = action == 0 ? ReadSavedGame() : WriteSavedGame();
        // This replaces whatever ReadSlot or WriteSlot left in m_result. A failed in-game load
        // also ends as kWriteFailed; m_failed tells the two apart for the words shown.
        m_result = done == 1 ? SavePanelResult::kDone : SavePanelResult::kWriteFailed;
        m_pending = -1;
        m_drawn = 0;
        m_actionReady = 0;
        // A failure that closed the panel at once would leave the player believing the game
        // saved: the panel says so first.
        if (done != 1 && !m_fromFrontEnd) {
            m_failed = action;
            m_failureShown = 1;
            m_redraw = 1;
        }
    }
    return m_result;
}

void CSavePanel::Press() {
    // While an action waits for its image, further presses are ignored, so a second one cannot
    // replace it.
    if (m_pending >= 0 || !m_deviceReady) return;
    constexpr std::int32_t kLastRow = kSavePanelRows - 1;
    // The selection stops at the first and last row and does not wrap. Going up from row 1 selects
    // row 0, disables Up and enables Down; the focus stays on Up.
    if (m_focused == kUpButton) {
        if (m_selected > 0) --m_selected;
        if (m_selected == 0) Enable(kUpButton, 0);
        if (m_selected < kLastRow) Enable(kDownButton, 1);
        m_redraw = 1;
    } else if (m_focused == kDownButton) {
        if (m_selected < kLastRow) ++m_selected;
        if (m_selected == kLastRow) Enable(kDownButton, 0);
        if (m_selected > 0) Enable(kUpButton, 1);
        m_redraw = 1;
    }
    // The selection may just have moved, so Load is set again for the new row before the enabled
    // test below reads it.
    RefreshLoad();
    if (!m_saveAllowed) Enable(kSaveButton, 0);

    const PanelButton& focused = m_buttons[m_focused];
    if (!focused.enabled) return;
    if (m_focused == kSaveButton) {
        m_actionReady = 1;
        m_pending = 1;
    } else if (m_focused == kLoadButton) {
        // The front end reads the save at once, without the image; in the game the action is left
        // to Update.
        if (m_fromFrontEnd) {
            LoadFromFrontEnd();
        } else {
            m_actionReady = 1;
            m_pending = 0;
        }
    }
}

// Only sets the result; the panel object stays until CloseSavePanel deletes it.
void CSavePanel::Cancel() {
    m_result = SavePanelResult::kCancelled;
    m_redraw = 1;
}

// Selecting a row neither moves the focus nor starts an action; a save or load still needs its own
// button.
void CSavePanel::SelectRow(std::int32_t row) {
    if (row < 0 || row >= kSavePanelRows || !m_deviceReady) return;
    m_selected = row;
    // The buttons follow the row as they do when Up and Down move it.
    Enable(kUpButton, row > 0 ? 1 : 0);
    Enable(kDownButton, row < kSavePanelRows - 1 ? 1 : 0);
    RefreshLoad();
    m_redraw = 1;
}

// Items 0 to 3 are the buttons and the rows follow, so item 6 is row 2. AddHotAreas gives out the
// same numbers.
void CSavePanel::AreaEvent(std::int32_t event, std::int32_t item) {
    if (m_failureShown) {
        // A press of either pointer button dismisses the message; other events are dropped, so the
        // click that dismisses it cannot also press a button of the panel.
        if (event == kAreaLeftDown || event == kAreaRightDown) m_failureShown = 0;
        return;
    }
    const bool button = item >= 0 && item < kPanelButtons;
    if (event == kAreaEnter && button) {
        Focus(item);
    } else if (event == kAreaLeftDown && button) {
        // The focus must move first, because Press acts on the focused button and not on the one
        // clicked.
        Focus(item);
        Press();
    } else if (event == kAreaLeftDown && item >= kPanelButtons &&
               item < kPanelButtons + kSavePanelRows) {
        SelectRow(item - kPanelButtons);
    } else if (event == kAreaRightDown) {
        Cancel();
    }
}

// Works out the rectangles once for both kinds of area list; the caller's function and context
// decide where each one is registered.
void CSavePanel::AddHotAreas(AreaAdder add, void* context) {
    if (!m_deviceReady) return;
    auto area = [&](const CRect& rect, std::int32_t item) {
        if (cdebug) {
            char line[64];
            std::snprintf(line, sizeof line, "Adding Hot Area (%d,%d,%d,%d)\n", rect.x, rect.y,
                          rect.width, rect.height);
            *cdebug << line;
        }
        add(rect, item, context);
    };
    for (std::int32_t b = 0; b < kPanelButtons; ++b) {
        const PanelDrawRecord& shown = m_records[m_buttons[b].current];
        // The extent stays zero when the shown record has no model, and the rectangle stays as
        // constructed when it has no frame; the area is added all the same.
        std::int16_t extent[2] = {};
        if (shown.node >= 0) GetModelExtent(shown.node, extent);
        CRect rect;
        if (shown.frame) GetFrameScreenRect(shown.frame, {extent[0], extent[1]}, rect);
        area(rect, b);
    }
    for (std::int32_t r = 0; r < kSavePanelRows; ++r) {
        const PanelRow& row = m_rows[r];
        // This constructor takes width and height before x and y.
        area(CRect(static_cast<std::int16_t>(row.width), static_cast<std::int16_t>(row.height),
                   static_cast<std::int16_t>(row.x), static_cast<std::int16_t>(row.y)),
             kPanelButtons + r);
    }
}

void CSavePanel::AddGameAreas() {
    m_areasAdded = 1;
    AddHotAreas([](const CRect& rect, std::int32_t item,
                   void*) { AddMenuHotArea(rect, item, 0, kGameAreaOwner); },
                nullptr);
    // The talk menus' callback must be read before it is overwritten below; CloseSavePanel puts it
    // back.
    g_keptGameAreaCallback = g_pGameAreaCallback;
    g_pGameAreaCallback = [](std::int32_t event, std::int32_t value, std::uint32_t) {
        if (g_pSavePanel) g_pSavePanel->AreaEvent(event, value);
    };
}

// ---- drawing -------------------------------------------------------------------------------

void CSavePanel::QueueButtons() {
    // Only the slot of each button's current look goes into the visible list, so its other three
    // models are not queued. When the list is full the button is left out instead of being written
    // past the end.
    if (!m_deviceReady) return;
    for (const PanelButton& button : m_buttons) {
        const std::int32_t slot = m_records[button.current].slot;
        if (slot < 0 || g_VisibleList.count >= kVisibleListSize) continue;
        g_VisibleList.entries[g_VisibleList.count++] = static_cast<std::int16_t>(slot);
    }
}

void CSavePanel::DrawOverlay() {
    // The texts are made again only after a change. The old ones are cleared first, since they
    // would otherwise stay under the new ones.
    if (m_redraw) {
        ClearMenuTexts();
        for (std::int32_t r = 0; r < kSavePanelRows; ++r) {
            const PanelRow& row = m_rows[r];
            CreateText(row.text, 0, row.x, row.y, 0,
                       r == m_selected ? kSelectedColour : kRowColour);
        }
        if (m_failureShown) {
            // A pending action of 0 was a load and picks the first text; a save picks the second.
            const char* const lines[2] = {kFailureWords[m_failed == 0 ? 0 : 1], kFailureKeyWords};
            for (std::int32_t l = 0; l < 2; ++l) {
                TextSize size;
                MeasureText(lines[l], 0, size);
                CreateText(lines[l], 0, kRowRight - size.width, kFailureTop + kFailureStep * l, 0,
                           kSelectedColour);
            }
        }
        m_redraw = 0;
    }
    m_rendered = 1;
    if (m_actionReady) {
        if (g_pBitmapImage) {
            BitmapCommand image;
            // Centres the image on a 320 by 240 screen: a size of 64 would give x 128 and y 88.
            image.x = (320 - kSavePanelImageSize) / 2;
            image.y = (240 - kSavePanelImageSize) / 2;
            image.width = kSavePanelImageSize;
            image.height = kSavePanelImageSize;
            image.bitmap = kSavePanelImage;
            g_pBitmapImage->DrawBitmapResource(image);
        }
        // Set even when there was no g_pBitmapImage to draw with, since Update would otherwise
        // never carry out the pending action.
        m_drawn = 1;
    }
}

// ---- slots ---------------------------------------------------------------------------------

std::uint32_t CSavePanel::WriteOnce(const char* name, const void* data, std::uint32_t length) {
    // An empty row has no entry to replace, so the save is written as a new one; a filled row
    // replaces the entry listed for it.
    if (m_rows[m_selected].empty) {
        return m_device.WriteNewSave(name, data, length, kGameSaveComment, kGameSaveValue);
    }
    return m_device.OverwriteSave(FindGameSave(m_device, m_selected), name, data, length,
                                  kGameSaveComment, kGameSaveValue);
}

std::uint32_t CSavePanel::WriteWithFallback(const char* name, const void* data,
                                            std::uint32_t length) {
    // The graphics device is suspended while the message boxes and the file dialog are up. The
    // loop is left with break and not return, so Reinstate and the return to the old folder are
    // reached on each path.
    if (g_pGraphicsDevice) g_pGraphicsDevice->Suspend();
    char here[BackupDriveRecord::kFolderSize] = {};
    const bool knowHere = plat::_getcwd(here, sizeof here) != nullptr;

    std::uint32_t code = BackupResult::kWriteFailed;
    // A remembered folder is tried without asking. If it cannot be entered or the write fails
    // there, code is still not kOk and the loop asks the player.
    if (g_SaveFolder[0] != 0 && plat::_chdir(g_SaveFolder) == 0) {
        code = WriteOnce(name, data, length);
    }
    // Repeats until a write succeeds or the player cancels the message box or the file dialog; a
    // cancel leaves the failure code to be returned.
    while (code != BackupResult::kOk) {
        if (plat::MessageBoxA(nullptr, "Unable to write to local device", "",
                              plat::MB_OKCANCEL | plat::MB_SETFOREGROUND) != plat::IDOK) {
            break;
        }
        char file[128];
        // The suggested number is one above the entry count and stays within four digits: 11
        // entries give CTSG0012.SAV, 9999 give CTSG0000.SAV.
        std::snprintf(file, sizeof file, "CTSG%04d.SAV",
                      static_cast<int>((m_device.EntryCount() + 1) % 10000));
        plat::OPENFILENAMEA dialog;
        // The filter is a list of strings closed by an empty one; the literal's own terminator
        // after the last \0 closes it.
        dialog.lpstrFilter = "Kalvenor Save Game\0*.sav\0";
        dialog.lpstrFile = file;
        dialog.nMaxFile = sizeof file;
        dialog.lpstrDefExt = "sav";
        dialog.Flags = plat::OFN_HIDEREADONLY | plat::OFN_NOREADONLYRETURN;
        if (!plat::GetSaveFileNameA(&dialog)) break;
        // The file name from the dialog is not passed on. The save goes out under its own name
        // again, and it is the current folder after the dialog that is remembered below.
        code = WriteOnce(name, data, length);
    }
    if (code == BackupResult::kOk && g_SaveFolder[0] == 0) {
        // Remembered only while no folder is kept yet. If the folder cannot be read the text is
        // emptied again, so the next failed write asks the player once more.
        if (!plat::_getcwd(g_SaveFolder, sizeof g_SaveFolder)) g_SaveFolder[0] = 0;
        plat::MessageBoxA(nullptr,
                          "To use saved games,\n they must be in the same directory as the "
                          "executable",
                          "Information", plat::MB_ICONINFORMATION | plat::MB_SETFOREGROUND);
    }
    // Back in the panel's folder, the device lists that folder's saved games again.
    if (knowHere) plat::_chdir(here);
    m_device.Scan();
    if (g_pGraphicsDevice) g_pGraphicsDevice->Reinstate();
    return code;
}

std::int32_t CSavePanel::WriteSlot(const char* name, const void* data, std::uint32_t length) {
    // The failure is set first, so each early return leaves the right result; only a successful
    // write puts back kWorking.
    m_result = SavePanelResult::kWriteFailed;
    if (!m_deviceReady || !m_device.IsMounted()) return 0;
    std::uint32_t code = WriteOnce(name, data, length);
    // The fallback with its dialogs runs only after the plain write into the current folder has
    // failed.
    if (code != BackupResult::kOk) code = WriteWithFallback(name, data, length);
    if (code != BackupResult::kOk) return 0;
    m_result = SavePanelResult::kWorking;
    return 1;
}

std::int32_t CSavePanel::ReadSlot(void* buffer, std::uint32_t capacity, std::uint32_t& length) {
    // As in WriteSlot, the failure stands until the read has succeeded.
    m_result = SavePanelResult::kReadFailed;
    if (!m_deviceReady) return 0;
    if (!ReadGameSave(m_device, FindGameSave(m_device, m_selected), buffer, capacity, length)) {
        return 0;
    }
    m_result = SavePanelResult::kWorking;
    return 1;
}

void CSavePanel::LoadFromFrontEnd() {
    std::uint32_t length = 0;
    std::int32_t read = 0;
    if (AllocSaveBuffer(kSaveBufferSize)) {
        // The buffer is locked only for the length of the read, and its size is passed as the
        // capacity.
        read = ReadSlot(LockSaveBuffer(), kSaveBufferSize, length);
        UnlockSaveBuffer();
    }
    if (read) {
        // On success the buffer is kept, with its length recorded, for the code that starts the
        // loaded game; on failure it is given up below.
        SetSavedGameLength(length);
        m_result = SavePanelResult::kLoaded;
    } else {
        FreeSaveBuffer();
        m_result = SavePanelResult::kReadFailed;
    }
}

// ---- the open panel ------------------------------------------------------------------------

std::int32_t g_SavePanelOpen = 0;

CSavePanel* SavePanel() {
    return g_pSavePanel;
}

std::int32_t OpenSavePanel(std::int32_t fromFrontEnd, std::int32_t saveAllowed,
                           std::int32_t loadAllowed, CoordFrame* parent, std::int32_t value0,
                           std::int32_t value1) {
    // An open panel is closed first, so there is at most one and its areas and callback are undone
    // before a new one is made.
    CloseSavePanel();
    g_SavePanelOpen = 1;
    // The front end darkens the stars and the sun behind the rows while the panel is open.
    g_DarkPanel = 1;
    // The constructor can run frames while it waits for its models. g_pSavePanel is still null
    // then, so the draw and update functions below do nothing.
    g_pSavePanel = new CSavePanel(fromFrontEnd, saveAllowed, loadAllowed, parent, value0, value1);
    // Clears the pad words, so a press that is already in them does not also act on the new panel.
    g_Pad.raw = 0;
    g_Pad.pressed = 0;
    HideSpeechBoxes();
    SetFieldOfView(750);
    // After an answer of 0 the panel object still exists, and CloseSavePanel has to be called for
    // it as well.
    return g_pSavePanel->DeviceReady();
}

void CloseSavePanel() {
    if (g_pSavePanel == nullptr) return;
    // Only a panel that added its areas has set the callback aside; restoring it without this test
    // would put a null callback in place of the menus' own.
    if (g_pSavePanel->AreasAdded()) {
        RemoveMenuHotArea(kGameAreaOwner);
        g_pGameAreaCallback = g_keptGameAreaCallback;
        g_keptGameAreaCallback = nullptr;
    }
    g_SavePanelOpen = 0;
    ShowSpeechBoxes();
    delete g_pSavePanel;
    g_pSavePanel = nullptr;
}

std::int32_t UpdateSavePanel() {
    return g_pSavePanel ? g_pSavePanel->Update() : 0;
}

std::int32_t SavePanelShowsFailure() {
    return g_pSavePanel ? g_pSavePanel->ShowsFailure() : 0;
}

std::int32_t DrawSavePanel() {
    if (g_pSavePanel) g_pSavePanel->QueueButtons();
    return 0;
}

void DrawSavePanelOverlay() {
    if (g_pSavePanel) g_pSavePanel->DrawOverlay();
}

void AddSavePanelHotAreas(CGameWindow& window) {
    if (g_pSavePanel == nullptr) return;
    g_pSavePanel->AddHotAreas(
        [](const CRect& rect, std::int32_t item, void* context) {
            // The function captures nothing, so the window reaches it through the context pointer.
            static_cast<CGameWindow*>(context)->AddFrontendHotArea(rect, 0,
                                                                   static_cast<std::uint8_t>(item));
        },
        &window);
}

void ForgetSaveFolder() {
    // With the folder forgotten, the next write that falls back asks the player for one again.
    g_SaveFolder[0] = 0;
}

void SavePanelAreaEvent(std::int32_t event, std::uint8_t item, CPoint) {
    if (g_pSavePanel) g_pSavePanel->AreaEvent(event, item);
}

std::int32_t WriteSaveSlot(const char* name, const void* data, std::uint32_t length) {
    return g_pSavePanel ? g_pSavePanel->WriteSlot(name, data, length) : 0;
}

std::int32_t ReadSaveSlot(void* buffer, std::uint32_t& length) {
    // The capacity is fixed at kSaveBufferSize, so the caller's buffer must be at least that
    // large.
    return g_pSavePanel ? g_pSavePanel->ReadSlot(buffer, kSaveBufferSize, length) : 0;
}
