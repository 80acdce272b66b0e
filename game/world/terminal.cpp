// The database terminal's page windows: each reads the directory sector and then page after
// page of VAZID.HYP into its sections, polled a frame at a time, shows the page's text in a
// speech slot, keeps a 16-entry ring of pages with the line and link to come back to, and runs
// the page's side effects.
#include "world/terminal.h"

#include <cstring>

#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/speech_display.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/schematic.h"
#include "world/screen_prims.h"
#include "world/station_map.h"
#include "world/station_systems.h"
#include "world/world_pending.h"
#include "world/world_state.h"

PageWindow g_PageWindows[kPageWindows];
std::int32_t g_TerminalWindow = -1;
std::int32_t g_TerminalOpenPending = 1;
std::int32_t g_TerminalMapFlag = 0;
std::int32_t g_HyperLinkColumn = 0;

namespace {

bool g_windowsInitialised = false;

constexpr std::int32_t kTerminalTextBox = 1;
constexpr TextRect kWholeHudBox = {320, 0, 256, 128};
constexpr TextRect kPageBox = {330, 6, 236, 116};
constexpr std::int32_t kAccessingColour = 15;
constexpr char kAccessingText[] = "Accessing database...";
// The directory sector holds one u16 per page.
constexpr std::int32_t kDirectoryEntries = static_cast<std::int32_t>(kSectorSize / 2);
constexpr std::uint32_t kLinkBytes = 12;
// The page head's words.
constexpr std::uint32_t kLinkTableWord = 4;
constexpr std::uint32_t kLinkCountWord = 8;
constexpr std::uint32_t kMachineWord = 12;
constexpr std::uint32_t kMapWord = 16;
constexpr std::uint32_t kFilmWord = 20;
constexpr std::uint32_t kKnowledgeWords = 24;
constexpr std::int32_t kKnowledgeCount = 12;
constexpr std::int32_t kFilmRows = 16;
constexpr std::int32_t kEvidenceFilmRow = 13;
constexpr std::uint16_t kEvidenceKind = 179;
constexpr std::uint16_t kEvidenceHolder = 255; // cell 255 of deck 0
constexpr std::int32_t kItemKinds = 221;
// The page's text style: a hypertext page drawn without a background.
constexpr std::uint8_t kPageStyle = 51;

// Location -> page, built from the ranges of the station's database.
struct PlaceRange {
    std::int32_t first, last, page; // page of `first`; the others follow on unless `same`
    bool same;
};
constexpr PlaceRange kPlaceRanges[] = {
    {1, 17, 17, false},     {18, 18, 20, false},    {19, 26, 34, false},    {27, 30, 41, true},
    {31, 42, 42, false},    {43, 43, 20, false},    {44, 110, 54, false},   {111, 111, 20, false},
    {112, 128, 121, false}, {129, 129, 20, false},  {130, 139, 138, false}, {140, 178, 150, false},
    {179, 179, 148, false}, {180, 180, 149, false}, {181, 181, 189, false}};

struct PlaceTable {
    std::int16_t pages[256];
    constexpr PlaceTable() : pages() {
        for (std::int16_t& p : pages)
            p = -1;
        for (const PlaceRange& r : kPlaceRanges)
            for (std::int32_t l = r.first; l <= r.last; ++l)
                pages[l] = static_cast<std::int16_t>(r.same ? r.page : r.page + l - r.first);
    }
};
constexpr PlaceTable kPlacePages;

PageWindow* WindowAt(std::int32_t window) {
    if (window < 0 || window >= kPageWindows) return nullptr;
    PageWindow& w = g_PageWindows[window];
    return w.file < 0 ? nullptr : &w;
}

void SetState(PageWindow& w, std::int32_t state) {
    w.state = (w.state & ~PageState::kMask) | state;
}

void SetSlot(PageWindow& w, std::uint8_t slot) {
    w.state = (w.state & 0xFF) | std::int32_t{slot} << PageState::kSlotShift;
}

void ShowAccessing(PageWindow& w) {
    if (w.accessingText != kNoTextItem8) return;
    SetTextColourValue(kAccessingColour, ScreenBgr(100, 250, 80));
    const std::int32_t item =
        CreateText(kAccessingText, kTerminalTextBox, 0, 0, 0, kAccessingColour);
    if (item >= 0 && item < kNoTextItem8) w.accessingText = static_cast<std::uint8_t>(item);
}

void RemoveAccessing(PageWindow& w) {
    if (w.accessingText == kNoTextItem8) return;
    DeleteText(w.accessingText);
    w.accessingText = kNoTextItem8;
}

void CloseSlot(PageWindow& w) {
    if (w.Slot() != kNoPageSlot) CloseSpeech(w.Slot());
    SetSlot(w, kNoPageSlot);
}

// The page's bytes as read (null while none is).
const std::uint8_t* PageData(const PageWindow& w) {
    if (w.pageSection < 0 || w.pageBytes <= 0) return nullptr;
    return static_cast<const std::uint8_t*>(SectionAddress(w.pageSection));
}

// Little-endian words of the page, 0 outside it.
std::uint32_t PageU32(const PageWindow& w, std::uint32_t at) {
    const std::uint8_t* p = PageData(w);
    if (p == nullptr || std::uint64_t{at} + 4 > static_cast<std::uint64_t>(w.pageBytes)) return 0;
    return std::uint32_t{p[at]} | std::uint32_t{p[at + 1]} << 8 | std::uint32_t{p[at + 2]} << 16 |
           std::uint32_t{p[at + 3]} << 24;
}

std::uint16_t PageU16(const PageWindow& w, std::uint32_t at) {
    const std::uint8_t* p = PageData(w);
    if (p == nullptr || std::uint64_t{at} + 2 > static_cast<std::uint64_t>(w.pageBytes))
        return 0xFFFF;
    return static_cast<std::uint16_t>(p[at] | p[at + 1] << 8);
}

// The directory's entry of a page: its first sector and length. False (with a line on cerr)
// when the directory cannot serve it: a page outside the directory, no sectors, or sectors
// past the end of the file.
bool DirectoryEntry(const PageWindow& w, std::int32_t page, std::int32_t& first,
                    std::int32_t& sectors) {
    const auto* dir = static_cast<const std::uint8_t*>(SectionAddress(w.directorySection));
    if (dir != nullptr && page >= 0 && page < kDirectoryEntries) {
        const std::uint16_t word =
            static_cast<std::uint16_t>(dir[2 * page] | dir[2 * page + 1] << 8);
        first = word & 0xFFF;
        sectors = word >> 12;
        const std::int64_t size = Qeb_RSRC::FileSize(w.file);
        if (sectors > 0 && size >= 0 &&
            (std::int64_t{first} + sectors) * std::int64_t{kSectorSize} <= size)
            return true;
    }
    if (cerr) *cerr << "Terminal : page " << page << " is not in the database\n";
    return false;
}

void SaveHistory(PageWindow& w) {
    std::memcpy(w.historyBefore, w.history, sizeof(w.history));
    w.positionBefore = w.historyPosition;
}

void PushOn(PageWindow& w, std::int32_t page, std::int32_t line, std::int32_t scroll) {
    SaveHistory(w);
    if (line != -1) {
        w.history[w.historyPosition].line = line;
        w.history[w.historyPosition].scroll = scroll;
    }
    if (!g_TerminalMapFlag) w.historyPosition = (w.historyPosition + 1) % kPageHistory;
    w.history[w.historyPosition] = {page, -1, -1};
    w.pendingPage = page;
}

void PopOn(PageWindow& w) {
    const std::int32_t left = w.historyPosition;
    const std::int32_t back = (left + kPageHistory - 1) % kPageHistory;
    if (w.history[back].page == -1) return;
    SaveHistory(w);
    w.history[left] = PageHistoryEntry();
    w.historyPosition = back;
    w.pendingPage = w.history[back].page;
}

// The page's films and knowledge.
void RunSideEffects(PageWindow& w) {
    const auto film = static_cast<std::int32_t>(PageU32(w, kFilmWord));
    if (film >= kFilmRows) {
        if (cerr)
            *cerr << "Terminal : page " << w.requestedPage << " names film row " << film << "\n";
    } else if (film >= 0) {
        RequestFilm(film);
        if (film == kEvidenceFilmRow && g_StoryCounter == 1) {
            for (std::int32_t i = 0; i < kItemInstanceCount; ++i) {
                const ItemInstance& item = g_ItemInstances[i];
                if (item.Kind() != kEvidenceKind || item.Held() || item.Holder() != kEvidenceHolder)
                    continue;
                PlaceItemAtCharacter(CrewMember(kPlayerCharacter), i);
                g_StoryCounter = 2;
                break;
            }
        }
    }
    for (std::int32_t k = 0; k < kKnowledgeCount; ++k) {
        const std::uint16_t ref = PageU16(w, kKnowledgeWords + 2 * static_cast<std::uint32_t>(k));
        const std::int32_t low = ref & 0x3FFF;
        if (ref < 0x4000) {
            if (low < kCharacterCount) CrewMember(low).flags |= CharacterFlag::kNameKnown;
        } else if (ref < 0x8000) {
            if (low < kItemKinds) RevealItemKind(low);
        } else if (ref < 0xC000) {
            if (low < kLocationCount) {
                Location& place = g_Locations[low];
                place.flags |= LocationFlag::kKnown;
                if (place.more[1] < kLocationCategories) g_LocationCategoryMarks[place.more[1]] = 1;
            }
        }
    }
}

void ShowPage(std::int32_t window) {
    PageWindow& w = g_PageWindows[window];
    RunSideEffects(w);
    RemoveAccessing(w);
    if (w.requestedPage == kSchematicPage || w.requestedPage == kPriorityPage) {
        DefineTextBox(kTerminalTextBox, 1, kPageBox);
        // Shown: coming back from the screen, the page before is requested as any other.
        SetState(w, PageState::kShown);
        if (w.requestedPage == kSchematicPage) {
            SetHudMode(HUD_SCHEMATIC);
            if (!g_SchematicActive) OpenSchematic();
        } else {
            SetHudMode(HUD_PRIORITY);
        }
        return;
    }
    w.statusMachine = static_cast<std::int32_t>(PageU32(w, kMachineWord));
    w.stationMap = static_cast<std::int32_t>(PageU32(w, kMapWord));
    if (w.stationMap >= kStationMaps || w.stationMap < -1) {
        if (cerr)
            *cerr << "Terminal : page " << w.requestedPage << " names station map " << w.stationMap
                  << "\n";
        w.stationMap = -1;
    }
    SpeechRect rect{kPageBox.x, kPageBox.y, kPageBox.width, 96};
    if (w.statusMachine != -1) rect.width /= 2;
    SpeechStyle style{ScreenBgr(250, 240, 165), kPageStyle};
    if (g_TerminalMapFlag || w.stationMap != -1) {
        rect.height = 116;
        style.colour = ScreenBgr(0, 128, 0);
        // The page shows with the map: no links.
        if (auto* p = static_cast<std::uint8_t*>(SectionAddress(w.pageSection)))
            std::memset(p + kLinkCountWord, 0, 4);
    }
    const std::uint8_t slot =
        OpenSpeech(rect, static_cast<const char*>(SectionAddress(w.pageSection)), style,
                   &CrewMember(kPlayerCharacter), static_cast<std::uint32_t>(w.pageBytes));
    if (slot != kNoSpeechSlot) {
        SetState(w, PageState::kShown);
        SetSlot(w, slot);
        w.state &= ~PageState::kKeepText;
        const PageHistoryEntry& entry = w.history[w.historyPosition];
        if (entry.line != -1) ScrollSpeech(slot, entry.line, entry.scroll);
    } else if (window == g_TerminalWindow) {
        CloseTerminal();
    }
}

// The page's scroll arrows lie at the HUD area's edges (x 0 and 246): they go into the
// terminal's entry, drawn with the rest of its screen inside the HUD area, rather than into their
// text box's entry, whose drawing ends with the text system's return to the screen and would put
// them on the screen's corners.
void DrawPageArrows(std::uint8_t slot, OTagCell* entry) {
    OTagCell boxes[kTextBoxCount] = {};
    DrawSpeechArrows(slot, boxes);
    for (OTagCell cell : boxes)
        for (PrimHeader* p = cell; p != nullptr;) {
            PrimHeader* next = p->next;
            AddPrim(entry, p);
            p = next;
        }
}

void UpdateWindow(std::int32_t window, OTagCell* entry) {
    PageWindow& w = g_PageWindows[window];
    switch (w.State()) {
    case PageState::kRequested: {
        ShowAccessing(w);
        if (w.directorySection < 0) {
            FreeUnusedModels();
            w.directorySection = Allocate(1);
            if (w.directorySection >= 0) ReadFilePartToSection(w.directorySection, w.file, 0, 1);
            return;
        }
        if (!(GetSectionFlags(w.directorySection) & SectionFlag::kLoaded)) return;
        std::int32_t first = 0, sectors = 0;
        if (!DirectoryEntry(w, w.requestedPage, first, sectors)) {
            SetState(w, PageState::kIdle);
            return;
        }
        if (w.pageSection < 0 || w.pageSectors < sectors) {
            if (w.pageSection >= 0) DeAllocate(w.pageSection);
            w.pageSection = Allocate(sectors);
            if (w.pageSection < 0) {
                w.pageSectors = 0;
                FreeUnusedModels();
                return;
            }
            w.pageSectors = sectors;
        }
        w.pageBytes = 0;
        if (ReadFilePartToSection(w.pageSection, w.file, first, sectors)) {
            w.pageBytes = sectors * static_cast<std::int32_t>(kSectorSize);
            SetState(w, PageState::kLoading);
        }
        return;
    }
    case PageState::kLoading:
        if (!(GetSectionFlags(w.pageSection) & SectionFlag::kLoaded)) return;
        ShowPage(window);
        if (g_TerminalMapFlag) {
            g_TerminalMapFlag = 0;
            SetHudMode(HUD_MAP);
        }
        return;
    case PageState::kShown:
        if (w.pendingPage == -1) {
            if (w.statusMachine != -1) DrawMachineStatus(entry, w.statusMachine);
            if (w.stationMap != -1) {
                g_MapNumber = w.stationMap;
                SetHudMode(HUD_MAP);
            }
            if (!(w.state & PageState::kKeepText) && CurrentHudMode() != HUD_MAP &&
                w.Slot() != kNoPageSlot)
                DrawPageArrows(w.Slot(), entry);
            return;
        }
        {
            std::int32_t first = 0, sectors = 0;
            if (!DirectoryEntry(w, w.pendingPage, first, sectors)) {
                // Stay on the page: the history goes back to where it was.
                std::memcpy(w.history, w.historyBefore, sizeof(w.history));
                w.historyPosition = w.positionBefore;
                w.pendingPage = -1;
                return;
            }
        }
        if (w.state & PageState::kKeepText) {
            w.state &= ~PageState::kKeepText;
        } else {
            CloseSlot(w);
            RemoveAccessing(w);
        }
        RequestPage(window, w.pendingPage);
        return;
    default:
        return;
    }
}

} // namespace

std::int32_t PlacePage(std::int32_t location) {
    if (location < 0 || location > 255) return -1;
    return kPlacePages.pages[location];
}

std::int32_t OpenPageWindow(std::int32_t file) {
    if (!g_windowsInitialised) {
        for (PageWindow& w : g_PageWindows)
            w = PageWindow();
        g_windowsInitialised = true;
    }
    std::int32_t window = 0;
    while (window < kPageWindows && g_PageWindows[window].file >= 0)
        ++window;
    if (window == kPageWindows) return -1;
    PageWindow& w = g_PageWindows[window];
    w = PageWindow();
    SetSlot(w, kNoPageSlot);
    w.history[0] = {0, -1, -1};
    DefineTextBox(kTerminalTextBox, 1, kPageBox);
    ShowAccessing(w);
    w.file = file;
    w.directorySection = Allocate(1);
    if (w.directorySection >= 0) ReadFilePartToSection(w.directorySection, file, 0, 1);
    return window;
}

void ClosePageWindow(std::int32_t window) {
    PageWindow* w = WindowAt(window);
    if (w == nullptr) return;
    RemoveAccessing(*w);
    CloseSlot(*w);
    w->state = std::int32_t{kNoPageSlot} << PageState::kSlotShift;
    DeAllocate(w->directorySection);
    DeAllocate(w->pageSection);
    w->directorySection = -1;
    w->pageSection = -1;
    w->pageSectors = 0;
    w->pageBytes = 0;
    w->file = -1;
}

void RequestPage(std::int32_t window, std::int32_t page) {
    PageWindow* w = WindowAt(window);
    if (w == nullptr) return;
    w->requestedPage = page;
    w->pendingPage = -1;
    w->statusMachine = -1;
    SetState(*w, PageState::kRequested);
}

void PushHyperPage(std::int32_t slot, std::int32_t page, std::int32_t line, std::int32_t scroll) {
    for (PageWindow& w : g_PageWindows)
        if (w.file >= 0 && w.Slot() == slot) {
            PushOn(w, page, line, scroll);
            return;
        }
}

void PopHyperPage(std::int32_t slot) {
    for (PageWindow& w : g_PageWindows)
        if (w.file >= 0 && w.Slot() == slot) {
            PopOn(w);
            return;
        }
}

void OpenTerminal() {
    g_TerminalOpenPending = 0;
    g_TerminalWindow = OpenPageWindow(kDatabaseFile);
    CrewMember(kPlayerCharacter).conversation.inTalk = 1;
    g_WorldState = WS_SCREEN;
    RequestPage(g_TerminalWindow, 0);
}

void CloseTerminal() {
    ClosePageWindow(g_TerminalWindow);
    g_TerminalOpenPending = 1;
    g_WorldState = WS_WALK;
    g_TerminalWindow = -1;
    DefineTextBox(kTerminalTextBox, 1, kWholeHudBox);
    CrewMember(kPlayerCharacter).conversation.inTalk = 0;
}

void ReturnToTerminal() {
    SetHudMode(HUD_TERMINAL);
    g_WorldState = WS_SCREEN;
    DefineTextBox(kTerminalTextBox, 1, kPageBox);
}

void TerminalBack() {
    ReturnToTerminal();
    if (PageWindow* w = WindowAt(g_TerminalWindow)) PopOn(*w);
}

void FollowPageLink(std::int32_t index) {
    PageWindow* w = WindowAt(g_TerminalWindow);
    if (w == nullptr || PageData(*w) == nullptr || index < 0) return;
    const std::uint32_t count = PageU32(*w, kLinkCountWord);
    if (static_cast<std::uint32_t>(index) >= count) return;
    const std::uint64_t at =
        std::uint64_t{PageU32(*w, kLinkTableWord)} + std::uint64_t{kLinkBytes} * index + 4;
    if (at + 2 > static_cast<std::uint64_t>(w->pageBytes)) return;
    const auto target = static_cast<std::int16_t>(PageU16(*w, static_cast<std::uint32_t>(at)));
    ReturnToTerminal();
    PushOn(*w, target, -1, -1);
}

void ShowMachinePage(std::int32_t machine) {
    if (machine > kLastOperatedMachine)
        DebugPrintf("WARNING :: Quillet bug - machine number invalid: %d\n", machine);
    if (machine > 0) FollowPageLink(machine - 1);
}

std::int32_t ShowPlacePage(std::int32_t location) {
    PageWindow* w = WindowAt(g_TerminalWindow);
    const std::int32_t page = PlacePage(location);
    if (w == nullptr || page == -1 || page == w->requestedPage) return 0;
    g_TerminalMapFlag = 1;
    PushOn(*w, page, -1, -1);
    return 1;
}

void UpdateTerminal(OTagCell* entry) {
    for (std::int32_t window = 0; window < kPageWindows; ++window)
        if (g_PageWindows[window].file >= 0) UpdateWindow(window, entry);
}

void ResetTerminal() {
    for (PageWindow& w : g_PageWindows)
        w = PageWindow();
    g_windowsInitialised = false;
    g_TerminalWindow = -1;
    g_TerminalOpenPending = 1;
    g_TerminalMapFlag = 0;
}
