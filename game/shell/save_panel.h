// The save and load panel: the game's saved games of the saved-game device in ten rows beside
// four 3D buttons (Load, Save, Up, Down), the slot writes and reads it makes for the world with
// the save-file fallback, the save buffer in which a loaded game waits for the next new world,
// and the option "loadgame".
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "core/resource_id.h"
#include "core/saved_games.h"

class COptionStore;
class CGameWindow;
struct CoordFrame;

constexpr std::uint32_t kSaveBufferSize = 51200;
// The caller value that marks the game's own saved games on the device.
constexpr std::uint32_t kGameSaveValue = 2;
constexpr const char* kGameSaveComment = "Kalvenor (Corbel Tinworks Ltd)";
constexpr std::int32_t kSavePanelRows = 10;
// The panel's waiting image, shown while a save or load runs.
constexpr ResourceId kSavePanelImage = 0x340002;
constexpr std::int32_t kSavePanelImageSize = 96;
// The numbered file of the sixteen button models, and the user value they are requested with.
constexpr std::int32_t kSavePanelModelFile = 173;
constexpr std::int32_t kSavePanelModelUser = 154;
// How long the panel waits for its button models before it gives up.
constexpr std::uint32_t kPanelModelWaitMilliseconds = 10000;
constexpr const char* kEmptySlotText = "---- Empty Slot ----";
// A saved game's length: its file size less this (two bytes more than the data it holds; the
// readers go by their section markers).
constexpr std::uint32_t kSaveLengthOffset = 78;

// The panel's result, read by its caller every frame.
namespace SavePanelResult {
constexpr std::int32_t kWorking = 0; // also: the last slot write or read succeeded
constexpr std::int32_t kCancelled = 1;
constexpr std::int32_t kLoaded = 2;      // the front end's load filled the save buffer
constexpr std::int32_t kWriteFailed = 4; // a write runs or failed; in the game: the action failed
constexpr std::int32_t kReadFailed = 5;  // a read runs or failed
constexpr std::int32_t kDone = 6;        // the in-game save or load succeeded
} // namespace SavePanelResult

// ---- the save buffer (one movable block, kept unlocked) ----

// Frees an existing buffer first; false when no block could be had.
bool AllocSaveBuffer(std::uint32_t size);
// The buffer's address, valid until UnlockSaveBuffer; null without a buffer.
void* LockSaveBuffer();
void UnlockSaveBuffer();
void FreeSaveBuffer();
std::uint32_t SaveBufferSize();
void SetSavedGameLength(std::uint32_t length);
std::uint32_t SavedGameLength();

// ---- saved games on the device ----

// The n-th (from 0) of the device's entries that hold the game's saved games; null when there
// are fewer. With list, each game's entry up to it is written to cdebug as it is passed.
CBackupEntry* FindGameSave(CBackupDevice& device, std::int32_t n, bool list = false);
// The debug line of a listed saved game: "<index>:: Filename=<saved-game name>".
void ListGameSave(std::int32_t index, const CBackupEntry& entry);
// Reads an entry's saved game whole into a buffer of capacity bytes and gives its length (the
// file size less 78). False, with nothing written past the buffer, when the file is shorter than
// its header, when the saved game does not fit the buffer, or when the device cannot read it.
bool ReadGameSave(CBackupDevice& device, const CBackupEntry* entry, void* buffer,
                  std::uint32_t capacity, std::uint32_t& length);
// Reads the saved game that the option "loadgame" numbers into the save buffer; on success the
// switch "frontend" is removed (the front end starts and the next new world restores the game)
// and the loaded-game flag is set. A number beyond the saved games changes nothing.
void LoadGameFromOption(COptionStore& options);

// The text a row shows for a stored name: bytes below 32 would be taken as text control codes,
// which consume the byte after them, so each becomes a blank.
void SaveRowText(char (&out)[kSaveTextSize + 1], const char* name);

// ---- the panel ----

// A button's four looks, in the order of its draw records.
enum class ButtonLook { kFocusedEnabled, kUnfocusedEnabled, kFocusedDisabled, kUnfocusedDisabled };

constexpr std::int32_t kLoadButton = 0;
constexpr std::int32_t kSaveButton = 1;
constexpr std::int32_t kUpButton = 2;
constexpr std::int32_t kDownButton = 3;
constexpr std::int32_t kPanelButtons = 4;
constexpr std::int32_t kPanelDrawRecords = 16;

struct PanelDrawRecord {
    CoordFrame* frame = nullptr;
    std::int32_t node = -1;
    std::int32_t slot = -1;
    std::int32_t active = 0;
};

struct PanelButton {
    std::int32_t current = 0; // the draw record shown
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t focused = 0;
    std::int32_t enabled = 1;
    std::int32_t active = 0;
    std::int32_t looks[4] = {}; // draw records by ButtonLook
    std::int32_t previous = 0, next = 0;
};

struct PanelRow {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    char text[kSaveTextSize + 1] = {};
    std::int32_t empty = 1;
};

class CSavePanel {
public:
    CSavePanel(std::int32_t fromFrontEnd, std::int32_t saveAllowed, std::int32_t loadAllowed,
               CoordFrame* parent, std::int32_t value0, std::int32_t value1);
    ~CSavePanel();
    CSavePanel(const CSavePanel&) = delete;
    CSavePanel& operator=(const CSavePanel&) = delete;

    // One frame: the pad, then a save or load whose waiting image was drawn. The result.
    std::int32_t Update();
    // Queues the four buttons' shown draw slots into the visible list.
    void QueueButtons();
    // What the views draw: the rows when a redraw was asked for, the waiting image when an
    // action waits for it, and the words of a failed in-game save or load.
    void DrawOverlay();

    void Focus(std::int32_t button);
    void Press();
    void Cancel();
    void SelectRow(std::int32_t row);
    // The front end's pointer events on its areas: 1 enter, 4 left press, 7 right press.
    void AreaEvent(std::int32_t event, std::int32_t item);
    // The four buttons' screen rectangles, then the ten rows, handed to add as areas 0..13;
    // each is logged on cdebug.
    using AreaAdder = void (*)(const CRect& rect, std::int32_t item, void* context);
    void AddHotAreas(AreaAdder add, void* context);

    // 1 written, 0 failed (result 4). The selected row's saved game is overwritten, or a new
    // one is written for an empty row.
    std::int32_t WriteSlot(const char* name, const void* data, std::uint32_t length);
    // 1 read (result 0), 0 failed (result 5): the selected row's saved game into a buffer of
    // capacity bytes.
    std::int32_t ReadSlot(void* buffer, std::uint32_t capacity, std::uint32_t& length);

    std::int32_t Result() const { return m_result; }
    std::int32_t DeviceReady() const { return m_deviceReady; }
    std::int32_t Listed() const { return m_listed; }
    std::int32_t Focused() const { return m_focused; }
    std::int32_t SelectedRow() const { return m_selected; }
    std::int32_t PendingAction() const { return m_pending; }
    std::int32_t Drawn() const { return m_drawn; }
    std::int32_t RedrawAsked() const { return m_redraw; }
    // In the game, a failed save or load keeps the panel up, saying so, until a key or a click
    // on the panel: the failure result is kept meanwhile.
    std::int32_t ShowsFailure() const { return m_failureShown; }
    // The in-game panel's buttons and rows as pointer areas of the game (added once the panel
    // was drawn, so that the buttons' places on the screen are known), or not yet.
    std::int32_t AreasAdded() const { return m_areasAdded; }
    const PanelButton& Button(std::int32_t b) const { return m_buttons[b]; }
    const PanelRow& Row(std::int32_t r) const { return m_rows[r]; }
    const PanelDrawRecord& DrawRecord(std::int32_t d) const { return m_records[d]; }
    // The two values the caller gave at opening.
    std::int32_t CallerValue(std::int32_t i) const { return m_values[i]; }

private:
    void ListSaves();
    // Makes the sixteen models' frames and slots and waits for the last model; false when it
    // did not arrive in time.
    bool MakeButtons();
    void SetLook(std::int32_t button, std::int32_t focused, std::int32_t enabled);
    void Enable(std::int32_t button, std::int32_t enabled);
    // Load is enabled exactly when loading is allowed and the row holds a saved game.
    void RefreshLoad();
    void LoadFromFrontEnd();
    void AddGameAreas();
    std::uint32_t WriteOnce(const char* name, const void* data, std::uint32_t length);
    std::uint32_t WriteWithFallback(const char* name, const void* data, std::uint32_t length);

    PanelButton m_buttons[kPanelButtons];
    PanelDrawRecord m_records[kPanelDrawRecords];
    PanelRow m_rows[kSavePanelRows];
    std::int32_t m_focused = 0;
    std::int32_t m_selected = 0;
    std::int32_t m_deviceReady = 0;
    std::int32_t m_listed = 0;
    CoordFrame* m_parent = nullptr;
    std::int32_t m_redraw = 0;
    std::int32_t m_result = 0;
    std::int32_t m_values[2] = {};
    std::int32_t m_fromFrontEnd = 0;
    std::int32_t m_loadAllowed = 0;
    std::int32_t m_saveAllowed = 0;
    std::int32_t m_pending = -1; // -1 none, 0 load, 1 save
    std::int32_t m_actionReady = 0;
    std::int32_t m_drawn = 0;
    // In the game: which action's failure the panel shows (-1 none), and whether the views drew
    // it since it opened.
    std::int32_t m_failed = -1;
    std::int32_t m_failureShown = 0;
    std::int32_t m_rendered = 0;
    std::int32_t m_areasAdded = 0;

    CDiskBackupDevice m_device;
    bool m_imageHeld = false;
};

// Set while the panel is open.
extern std::int32_t g_SavePanelOpen;
// The open panel, or null.
CSavePanel* SavePanel();
// Creates the panel and answers whether its device is ready (0: it cannot be used).
std::int32_t OpenSavePanel(std::int32_t fromFrontEnd, std::int32_t saveAllowed,
                           std::int32_t loadAllowed, CoordFrame* parent, std::int32_t value0,
                           std::int32_t value1);
void CloseSavePanel();
// One frame of the open panel; its result (0 without a panel).
std::int32_t UpdateSavePanel();
// Whether the open panel shows a failed in-game save or load and waits for the player.
std::int32_t SavePanelShowsFailure();
// Queues the open panel's buttons into the visible list; answers 0.
std::int32_t DrawSavePanel();
// The views' part: rows and waiting image of the open panel.
void DrawSavePanelOverlay();
void AddSavePanelHotAreas(CGameWindow& window);
// Forgets the folder that a save-file dialog chose (a run starts without one).
void ForgetSaveFolder();
// The front end's area callback while the panel is shown (event 1 enter, 4 left press, 7 right
// press on area 0..13).
void SavePanelAreaEvent(std::int32_t event, std::uint8_t item, CPoint point = {});
// The world's slot write and read through the open panel (0 without one).
std::int32_t WriteSaveSlot(const char* name, const void* data, std::uint32_t length);
std::int32_t ReadSaveSlot(void* buffer, std::uint32_t& length);
