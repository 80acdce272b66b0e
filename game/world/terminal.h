// The database terminal: three page windows that read the station database's hypertext pages
// from VAZID.HYP sector by sector, a 16-entry history of pages per window, the pages' side
// effects (films, knowledge, a machine's status panel, a station map) and the pages that open
// the schematic and the power priority list.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

constexpr std::int32_t kDatabaseFile = 113;
constexpr std::int32_t kPageWindows = 3;
constexpr std::int32_t kPageHistory = 16;
// Pages that open the schematic and the priority list instead of showing text.
constexpr std::int32_t kSchematicPage = 1;
constexpr std::int32_t kPriorityPage = 2;
constexpr std::uint8_t kNoPageSlot = 0xFF;
constexpr std::uint8_t kNoTextItem8 = 255;

// What a window is doing (the low two bits of its state word).
namespace PageState {
constexpr std::int32_t kIdle = 0;
constexpr std::int32_t kLoading = 1;
constexpr std::int32_t kRequested = 2;
constexpr std::int32_t kShown = 3;
constexpr std::int32_t kMask = 3;
constexpr std::int32_t kKeepText = 4;
constexpr int kSlotShift = 8;
} // namespace PageState

struct PageHistoryEntry {
    std::int32_t page = -1;
    std::int32_t line = -1;
    std::int32_t scroll = -1;
};

struct PageWindow {
    std::int32_t file = -1; // -1: the window is free
    std::int32_t directorySection = -1;
    std::int32_t pageSection = -1;
    std::int32_t pageSectors = 0; // the page section's size
    std::int32_t requestedPage = -1;
    PageHistoryEntry history[kPageHistory];
    std::int32_t historyPosition = 0;
    std::int32_t pendingPage = -1;
    std::int32_t state = 0; // PageState bits, the showing speech slot in bits 8-15
    std::int32_t statusMachine = -1;
    std::int32_t stationMap = -1;
    std::uint8_t accessingText = kNoTextItem8;
    // The bytes of the page read into the page section (its sectors times 2048).
    std::int32_t pageBytes = 0;
    // The history as it was before the pending page was pushed or popped: a pending page that
    // the directory cannot serve is dropped and the history put back.
    PageHistoryEntry historyBefore[kPageHistory];
    std::int32_t positionBefore = 0;

    std::int32_t State() const { return state & PageState::kMask; }
    std::uint8_t Slot() const { return static_cast<std::uint8_t>(state >> PageState::kSlotShift); }
};

extern PageWindow g_PageWindows[kPageWindows];
// The window the terminal uses (-1 none), the terminal opens at the next frame of its HUD mode
// while this is set, and the page is shown together with the station map.
extern std::int32_t g_TerminalWindow;
extern std::int32_t g_TerminalOpenPending;
extern std::int32_t g_TerminalMapFlag;

// The page a Location's database page has (-1 none); Locations outside 0..255 have none.
std::int32_t PlacePage(std::int32_t location);

// Opens a window on the numbered file (-1 when all three are in use) and closes one.
std::int32_t OpenPageWindow(std::int32_t file);
void ClosePageWindow(std::int32_t window);
void RequestPage(std::int32_t window, std::int32_t page);

// The terminal as the HUD drives it.
void OpenTerminal();
void CloseTerminal();
void ReturnToTerminal();
void TerminalBack();
// Follows link `index` of the current page (nothing outside 0 .. count - 1).
void FollowPageLink(std::int32_t index);
// Opens machine m's page (the current page's link m - 1).
void ShowMachinePage(std::int32_t machine);
// Shows a Location's page together with the map: 1 when it was pushed.
std::int32_t ShowPlacePage(std::int32_t location);
// Once a frame in the terminal's HUD mode.
void UpdateTerminal(OTagCell* entry);
// Forgets the windows and puts the terminal's flags back, freeing nothing (tests).
void ResetTerminal();

// The page history as the speech display drives it: a link of the page shown in the slot was
// chosen (the page it leads to, and the line at the top and the link to come back to), or the
// page-back key went down. The link column (0..3) picks the target among a link's four.
void PushHyperPage(std::int32_t slot, std::int32_t page, std::int32_t line, std::int32_t scroll);
void PopHyperPage(std::int32_t slot);
extern std::int32_t g_HyperLinkColumn;
