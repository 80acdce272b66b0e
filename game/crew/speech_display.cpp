// The speech slots: opening a line (sizing, wrap, placement), typing it out, lingering or
// waiting for confirmation, choosing which balloon shows, and the text items in boxes 5 to 7.
#include "crew/speech_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "crew/character.h"
#include "crew/speech_boxes.h"
#include "crew/speech_frames.h"
#include "crew/speech_pages.h"
#include "crew/speech_store.h"
#include "crew/talk_menus.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/pad_state.h"
#include "port/screen_text.h"
#include "shell/game_config.h"
#include "world/figure.h"
#include "world/hud.h"
#include "world/position.h"
#include "world/terminal.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace {

constexpr std::int32_t kConfirmWord = 11; // "Cancel/Confirm speech"
constexpr std::int32_t kScrollSpeed = 3;
constexpr std::int32_t kPauseFrames = 6;
constexpr std::int32_t kTextColour = 13;
constexpr std::int32_t kSpeechBackColour = 9;
constexpr std::uint32_t kBackground = 0x402010; // the boxes' colour, 0xBBGGRR
constexpr std::int32_t kMinBoxHeight = 36;
constexpr std::int32_t kNoPoint = 6;
constexpr std::uint8_t kPageBox = 1;
constexpr std::uint32_t kLinkBgr = 0x407880;
constexpr std::uint32_t kSelectedLinkBgr = 0x50F964;
// The control words the windows and pages read.
constexpr std::int32_t kPageBackWord = 5;
constexpr std::int32_t kUpWord = 6;
constexpr std::int32_t kDownWord = 7;
constexpr std::int32_t kLeftWord = 8;
constexpr std::int32_t kRightWord = 9;
constexpr std::int32_t kOkWord = 10;
// The screen, and how far the station's computer keeps from its edges and from the menus.
constexpr std::int32_t kScreenWidth = 320;
constexpr std::int32_t kScreenHeight = 240;
constexpr std::int32_t kComputerMargin = 20;
constexpr std::int32_t kMenuClearance = 6;
// The scroll arrows: a window's, 9 x 8 at its right edge; a page's four, 8 x 12, in the link
// colours; the shared red level's step.
constexpr std::int32_t kArrowWidth = 9, kArrowHeight = 8;
constexpr std::int32_t kPageArrowWidth = 8, kPageArrowHeight = 12;
constexpr std::int32_t kPageArrowX[2] = {0, 246};
constexpr std::int32_t kPageArrowUpY = 12, kPageArrowDownY = 110;
constexpr std::int32_t kArrowRedStep = 10;

struct Slot {
    SpeechRect rect;
    std::uint32_t background = 0;
    const Character* speaker = nullptr;
    std::uint32_t textColour = 0;
    std::int32_t text = -1;
    std::uint8_t style = 0;
    std::int32_t pause = 0;
    std::uint8_t index = kNoSpeechSlot;
    std::uint8_t box = 255;
    std::int32_t progress = SpeechProgress::kTyping;
    std::int32_t firstShown = 0;
    std::int32_t firstLine = 0, lastLine = 0;
    std::int32_t scrollRemaining = 0;
    std::int32_t scrolled = 0; // pixels the top line has moved up so far
    std::int32_t revealLine = 0;
    std::int32_t revealPos = -1; // -1: every line is complete
    std::int32_t linger = 0;
    ScreenPlace point;
    std::uint8_t firstItem = 0, itemCount = 0;
    std::uint8_t lineHeight = 12;
    std::uint8_t visibility = 0;
    std::int32_t savedState = 0;
    // Balloon motion: pixels still to go, and the step (x moves half of what is left).
    std::int32_t moveX = 0, moveY = 0;
    // Text pages: the link records, the selected and the pending link, the key repeat.
    std::int32_t firstLink = 0, linkCount = 0, selectedLink = -1, pendingLink = -1;
    std::int32_t keyRepeat = 0;
    std::uint8_t savedLinkChar = 0;
    // The station's computer found no room beside the sentence menus.
    bool noRoom = false;

    bool Open() const { return index != kNoSpeechSlot; }
    bool Page() const { return Kind() == SlotStyle::kHyperPage; }
    std::uint8_t Kind() const { return style & SlotStyle::kKindMask; }
    std::uint8_t Frame() const { return style & SlotStyle::kFrameMask; }
    std::int32_t Font() const { return style >> 6; }
    std::int32_t SpeakerIndex() const { return speaker ? speaker->index : -1; }
};

ScreenPlace FigurePoint(const Character& speaker) {
    ScreenPlace place;
    GetFigureSpeechPoint(speaker.figure, place);
    return place;
}

Slot g_slots[kSpeechSlots];
SpeechLineRecord g_records[kLineRecords];
LineItem g_items[kLineItems];
std::int32_t g_boxOwners[kSpeechBoxes] = {-1, -1, -1};
std::uint16_t g_sheets[2] = {};
// The scroll arrows' shared red level, stepped at every arrow drawn, and its direction.
std::int32_t g_arrowRed = 0;
std::int32_t g_arrowStep = kArrowRedStep;

TextRect BoxRect(const SpeechRect& r) {
    return {static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
            static_cast<std::int16_t>(r.width), static_cast<std::int16_t>(r.height)};
}

Slot* SlotAt(std::int32_t slot) {
    return slot >= 0 && slot < kSpeechSlots ? &g_slots[slot] : nullptr;
}

// The first run of n free entries; -1 when there is none.
template <typename Entry, typename IsFree>
std::int32_t FreeRun(Entry* entries, std::int32_t size, std::int32_t n, IsFree isFree) {
    for (std::int32_t first = 0; first + n <= size; ++first) {
        std::int32_t k = 0;
        while (k < n && isFree(entries[first + k]))
            ++k;
        if (k == n) return first;
    }
    return -1;
}

void DeleteItemText(LineItem& item) {
    if (item.textItem >= 0) DeleteText(item.textItem);
    item.textItem = -1;
    item.length = -1;
}

void ReleaseBox(Slot& s) {
    if (s.box == 255) return;
    for (LineItem& item : g_items)
        if (item.owner == s.index) DeleteItemText(item);
    if (s.Page()) {
        s.box = 255;
        return;
    }
    SetTextBoxBackground(s.box, kTextColours, 0);
    CloseTextBox(s.box);
    const std::int32_t owner = s.box - kFirstSpeechBox;
    if (owner >= 0 && owner < kSpeechBoxes) g_boxOwners[owner] = -1;
    s.box = 255;
}

bool TakeBox(Slot& s) {
    if (s.box != 255) return true;
    std::int32_t owner = -1;
    if (s.Page()) {
        s.box = kPageBox;
        DefineTextBox(s.box, 1, BoxRect(s.rect));
        return true;
    }
    if (s.SpeakerIndex() == kStationComputer) {
        owner = kSpeechBoxes - 1;
        if (g_boxOwners[owner] != -1 && g_boxOwners[owner] != s.index) owner = -1;
    } else {
        for (std::int32_t b = 0; b < kSpeechBoxes && owner < 0; ++b)
            if (g_boxOwners[b] == -1) owner = b;
    }
    if (owner < 0) return false;
    g_boxOwners[owner] = s.index;
    s.box = static_cast<std::uint8_t>(kFirstSpeechBox + owner);
    DefineTextBox(s.box, 1, BoxRect(s.rect));
    if (s.Frame() != SlotStyle::kNoBackground) {
        SetTextColourValue(kSpeechBackColour, s.background & 0xFFFFFF);
        SetTextBoxBackground(s.box, kSpeechBackColour, 1);
    }
    return true;
}

// The speaker's point on the screen: none for the player; fixed places in the world for the
// station's computer and character 2; the figure's otherwise.
ScreenPlace SpeakerPoint(const Slot& s) {
    ScreenPlace place;
    place.code = kNoPoint;
    const std::int32_t who = s.SpeakerIndex();
    if (who <= kPlayerCharacter) return place;
    LongVector world{};
    if (who == kStationComputer) {
        if (g_PlayerCharacter == nullptr || GetLocationAt(g_PlayerCharacter->position) != 35)
            return place;
        world = {4500, 406, 4555};
    } else if (who == 2) {
        world = {7322, 406, -3177};
    } else {
        return g_SpeakerPoint(*s.speaker);
    }
    if (RootFrame() == nullptr) return place;
    ProjectFramePoint(RootFrame(), place, world);
    place.x = static_cast<std::int16_t>(std::clamp<std::int32_t>(place.x, 0, 320));
    place.y = static_cast<std::int16_t>(std::clamp<std::int32_t>(place.y, 0, 240));
    return place;
}

// The station's computer speaks beside the sentence menus: right of the first column, and in
// the free height between the message line and the second column, or else below the second
// column. False when the balloon does not fit on the screen there.
bool BesideMenus(std::int32_t w, std::int32_t h, std::int32_t& x, std::int32_t& y) {
    const TalkMenuState& m = g_TalkState;
    x = std::max(160 - w / 2, m.firstColumnRight + kMenuClearance);
    y = m.messageBottom + kMenuClearance;
    if (m.secondColumnBottom > 0 && y + h + kMenuClearance > m.secondColumnTop)
        y = m.secondColumnBottom + kMenuClearance;
    y = std::max(y, kComputerMargin);
    return x + w <= kScreenWidth - kComputerMargin && y + h <= kScreenHeight - kComputerMargin;
}

// Whether the rectangle lies over one of the sentence menus' boxes.
bool OverMenus(const SpeechRect& r) {
    const TalkMenuState& m = g_TalkState;
    const bool firstColumn = m.firstColumnRight > 0 && r.x < m.firstColumnRight;
    const bool messageLine = m.messageBottom > 0 && r.y < m.messageBottom;
    const bool secondColumn = m.secondColumnBottom > 0 && r.x + r.width > m.firstColumnRight &&
                              r.y < m.secondColumnBottom && r.y + r.height > m.secondColumnTop;
    return firstColumn || messageLine || secondColumn;
}

// Where a balloon or framed box of this size stands.
void Place(Slot& s, std::int32_t w, std::int32_t h) {
    std::int32_t x, y;
    if (s.Frame() == SlotStyle::kFramedBox) {
        x = 160 - w / 2;
        y = 182 - h;
    } else if (s.point.code == kPlaceOnScreen) {
        x = s.point.x > 160 ? s.point.x - w - 30 : s.point.x + 30;
        y = s.point.y < 180 - h ? s.point.y + 30 : s.point.y - h - 30;
        x = std::clamp(x, 30, std::max(30, 290 - w));
        y = std::clamp(y, 30, std::max(30, 210 - h));
    } else if (s.SpeakerIndex() == kStationComputer) {
        s.noRoom = !BesideMenus(w, h, x, y);
    } else {
        x = 160 - w / 2;
        y = 210 - h;
    }
    s.rect = {x, y, w, h};
}

void FreeSlotStores(Slot& s) {
    for (LineItem& item : g_items)
        if (item.owner == s.index) {
            DeleteItemText(item);
            item = LineItem();
        }
    for (std::int32_t r = s.firstLine; r <= s.lastLine && s.lastLine >= s.firstLine; ++r)
        if (r >= 0 && r < kLineRecords) g_records[r] = SpeechLineRecord();
    FreeStoreText(s.index);
    FreeLinks(s.index);
}

std::uint8_t Refuse(Slot& s) {
    FreeSlotStores(s);
    s = Slot();
    return kNoSpeechSlot;
}

// The line's text from its start up to `limit` (a store position, -1: to its end) with the code
// carried into it first; answers the bytes of the line taken.
std::int32_t LineText(const Slot& s, std::int32_t record, std::int32_t limit, char* out,
                      std::int32_t size) {
    const SpeechLineRecord& r = g_records[record];
    std::int32_t n = 0, taken = 0;
    if (r.carriedCode != 0 && size > 3) {
        out[n++] = static_cast<char>(r.carriedCode);
        out[n++] = static_cast<char>(r.carriedParam);
    }
    for (std::int32_t p = r.start; p >= 0 && p != limit && n < size - 1;
         p = NextInStore(p, s.index)) {
        const std::uint8_t b = StoreByte(p);
        if (IsLineEnd(b)) break;
        ++taken;
        if (IsPauseMark(b) || IsFaceMark(b)) continue;
        out[n++] = static_cast<char>(b);
        if (HasControlParameter(b)) { // its parameter may be any byte, a line end's among them
            p = NextInStore(p, s.index);
            if (p < 0 || p == limit || n >= size - 1) break;
            ++taken;
            out[n++] = static_cast<char>(StoreByte(p));
        }
    }
    out[n] = '\0';
    return taken;
}

std::int32_t Capacity(const Slot& s) {
    return std::max(1, s.rect.height / s.lineHeight);
}

// The line after `record`'s line ends: the next record's start, or -1 after the last.
bool LineComplete(const Slot& s) {
    if (s.revealPos < 0) return true;
    return IsLineEnd(StoreByte(s.revealPos));
}

void FinishLine(Slot& s) {
    if (s.revealLine >= s.lastLine) {
        s.revealPos = -1;
        return;
    }
    ++s.revealLine;
    s.revealPos = g_records[s.revealLine].start;
    if (s.revealLine - s.firstShown >= Capacity(s)) s.scrollRemaining += s.lineHeight;
}

void RevealAll(Slot& s) {
    s.revealLine = s.lastLine;
    s.revealPos = -1;
    s.pause = 0;
    s.firstShown = std::max(s.firstLine, s.lastLine - Capacity(s) + 1);
    s.scrollRemaining = 0;
    s.scrolled = 0;
}

void Type(Slot& s, bool pressed) {
    if (s.progress != SpeechProgress::kTyping) return;
    if (pressed) {
        RevealAll(s);
    } else if (s.pause > 0) {
        --s.pause;
    } else if (s.scrollRemaining > 0) {
        const std::int32_t step = std::min(kScrollSpeed, s.scrollRemaining);
        s.scrolled += step;
        s.scrollRemaining -= step;
        if (s.scrolled >= s.lineHeight) {
            s.scrolled -= s.lineHeight;
            ++s.firstShown;
        }
    } else if (LineComplete(s)) {
        FinishLine(s);
    } else {
        const std::uint8_t b = StoreByte(s.revealPos);
        if (IsPauseMark(b)) s.pause = (b - 145) * kPauseFrames;
        if (IsFaceMark(b) && s.SpeakerIndex() >= 2)
            SetSubTextureVariant(g_LimbTextureBank, s.SpeakerIndex() - 2,
                                 (b - 175) + 10 * s.speaker->condition + 1);
        s.revealPos = NextInStore(s.revealPos, s.index);
        if (HasControlParameter(b)) s.revealPos = NextInStore(s.revealPos, s.index);
        if (s.revealPos < 0) s.revealLine = s.lastLine;
    }
    if (s.revealPos < 0 && s.revealLine >= s.lastLine && s.scrollRemaining == 0) {
        if (g_SpeechBubbleConfirm) {
            s.progress = SpeechProgress::kWaiting;
            if (g_WorldHold == kWorldRuns) g_WorldHold = kWorldHeldBySpeech;
        } else {
            s.progress = SpeechProgress::kLingering;
            s.linger = kSpeechLinger;
        }
    }
}

void StepPage(Slot& s);
void StepWindow(Slot& s);

// A hidden speaker shows an icon above its point, or, once a frame, the icon in the corner that
// tells that someone talks out of view.
void DrawHiddenSpeakers(OTagCell* table) {
    if (table == nullptr) return;
    bool outOfView = false, computer = false;
    for (const Slot& s : g_slots) {
        const bool framed = s.Frame() == SlotStyle::kBalloon || s.Frame() == SlotStyle::kFramedBox;
        if (!s.Open() || !framed || s.box != 255) continue;
        if (s.SpeakerIndex() == kStationComputer) computer = computer || s.noRoom;
        if (s.SpeakerIndex() <= kStationComputer) continue;
        if (s.point.code == kPlaceOnScreen)
            DrawSpeechIcon(s.index, s.point, table + kFirstSpeechBox);
        else
            outOfView = true;
    }
    if (outOfView || computer) DrawOutOfViewIcon(computer, table + kFirstSpeechBox);
}

void Advance(Slot& s, bool pressed) {
    if (s.Page()) return StepPage(s);
    if (s.Kind() != SlotStyle::kSpeech) return StepWindow(s);
    if (s.progress == SpeechProgress::kTyping) {
        Type(s, pressed);
    } else if (s.progress == SpeechProgress::kLingering) {
        if (pressed || --s.linger <= 0) s.progress = SpeechProgress::kDone;
    }
}

// The slot's lines as text items in its box, each made again when what it shows changed.
void LayOutLines(Slot& s) {
    const std::int32_t lines = s.lastLine - s.firstLine + 1;
    const std::int32_t used = std::min(lines, Capacity(s)) * s.lineHeight;
    const std::int32_t top =
        used < kMinBoxHeight && s.Frame() != SlotStyle::kFlatBox ? (kMinBoxHeight - used) / 2 : 0;
    char text[kSpeechViewText];
    for (std::int32_t k = 0; k < s.itemCount; ++k) {
        LineItem& item = g_items[s.firstItem + k];
        const std::int32_t record = s.firstShown + k;
        const std::int32_t y = top + k * s.lineHeight - s.scrolled;
        const bool visible = record <= s.lastLine && record <= s.revealLine && y > -s.lineHeight &&
                             y < s.rect.height;
        if (!visible) {
            DeleteItemText(item);
            item.record = -1;
            continue;
        }
        const std::int32_t limit = record == s.revealLine ? s.revealPos : -1;
        const std::int32_t length = LineText(s, record, limit, text, kSpeechViewText);
        const std::int32_t x =
            s.Kind() == SlotStyle::kSpeech ? (s.rect.width - g_records[record].width) / 2 : 2;
        if (item.record == record && item.length == length && item.textItem >= 0) {
            if (item.y != y || item.x != x) MoveText(item.textItem, x, y);
        } else {
            DeleteItemText(item);
            item.textItem = CreateText(text, s.box, x, y, s.Font(), kTextColour);
            item.record = record;
            item.length = length;
        }
        item.x = x;
        item.y = y;
        g_records[record].laidOut = item.textItem >= 0;
    }
}

// A balloon whose speaker's point lies more than 30 pixels outside it moves to stand beside the
// point again: x by half of what is left each frame, y the whole way, kept inside the screen.
void Follow(Slot& s) {
    if (s.SpeakerIndex() == kStationComputer && s.point.code != kPlaceOnScreen) {
        // Out of the menus' way, beside them.
        std::int32_t x, y;
        s.noRoom = !BesideMenus(s.rect.width, s.rect.height, x, y);
        if (!s.noRoom && OverMenus(s.rect)) {
            s.moveX = x - s.rect.x;
            s.moveY = y - s.rect.y;
        }
    } else if (s.point.code == kPlaceOnScreen) {
        const SpeechRect& r = s.rect;
        const bool far = s.point.x < r.x - 30 || s.point.x > r.x + r.width + 30 ||
                         s.point.y < r.y - 30 || s.point.y > r.y + r.height + 30;
        if (far) {
            Slot target = s;
            Place(target, r.width, r.height);
            s.moveX = target.rect.x - r.x;
            s.moveY = target.rect.y - r.y;
        }
    }
    if (s.moveX == 0 && s.moveY == 0) return;
    const std::int32_t stepX = s.moveX / 2 != 0 ? s.moveX / 2 : s.moveX;
    const std::int32_t margin = s.SpeakerIndex() == kStationComputer ? kComputerMargin : 30;
    s.rect.x = std::clamp(s.rect.x + stepX, margin,
                          std::max(margin, kScreenWidth - margin - s.rect.width));
    s.rect.y = std::clamp(s.rect.y + s.moveY, margin,
                          std::max(margin, kScreenHeight - margin - s.rect.height));
    s.moveX -= stepX;
    s.moveY = 0;
    if (s.box != 255) DefineTextBox(s.box, 1, BoxRect(s.rect));
}

bool IsFramed(const Slot& s) {
    return s.Frame() == SlotStyle::kBalloon || s.Frame() == SlotStyle::kFramedBox;
}

// The selected link's colour code shows colour 15; the one left takes its own colour back.
void SelectLink(Slot& s, std::int32_t link) {
    if (link < 0 || link >= s.linkCount) return;
    if (s.selectedLink >= 0)
        SetStoreByte(LinkAt(s.firstLink + s.selectedLink).position, s.savedLinkChar);
    const std::int32_t position = LinkAt(s.firstLink + link).position;
    s.savedLinkChar = StoreByte(position);
    SetStoreByte(position, kSelectedLinkColour);
    s.selectedLink = link;
    for (std::int32_t k = 0; k < s.itemCount; ++k)
        g_items[s.firstItem + k].length = -2; // made again with the new colours
}

void ScrollLines(Slot& s, std::int32_t delta) {
    const std::int32_t last = std::max(s.firstLine, s.lastLine - Capacity(s) + 1);
    s.firstShown = std::clamp(s.firstShown + delta, s.firstLine, last);
}

// Text windows: kind 1 scrolls a line at 3 pixels a frame while up or down is held (down: the
// lines move up until the next one is on top; up: the line above comes in on top and moves
// down into place), kind 2 a box a press.
void StepWindow(Slot& s) {
    if (s.Kind() == SlotStyle::kLineWindow) {
        if (s.scrollRemaining > 0) {
            const std::int32_t step = std::min(kScrollSpeed, s.scrollRemaining);
            s.scrolled += step;
            s.scrollRemaining -= step;
            if (s.scrolled >= s.lineHeight) {
                s.scrolled = 0;
                ScrollLines(s, 1);
            }
        } else if (s.scrollRemaining < 0) {
            const std::int32_t step = std::min(kScrollSpeed, -s.scrollRemaining);
            s.scrolled -= step;
            s.scrollRemaining += step;
        } else if (ControlHeld(kDownWord) && s.firstShown + Capacity(s) <= s.lastLine) {
            s.scrollRemaining = s.lineHeight;
        } else if (ControlHeld(kUpWord) && s.firstShown > s.firstLine) {
            ScrollLines(s, -1);
            s.scrolled = s.lineHeight;
            s.scrollRemaining = -s.lineHeight;
        }
    } else if (s.Kind() == SlotStyle::kPageWindow) {
        if (ControlPressed(kDownWord)) ScrollLines(s, Capacity(s));
        if (ControlPressed(kUpWord)) ScrollLines(s, -Capacity(s));
    }
}

// Text pages: down or right moves to the next link (every third frame while held), or scrolls
// when it lies below; up or left to the previous; OK follows the link, the page-back key goes
// back a page.
void StepPage(Slot& s) {
    if (s.pendingLink >= 0) {
        SelectLink(s, s.pendingLink);
        s.pendingLink = -1;
    }
    if (CurrentHudMode() == HUD_MAP) return;
    const bool down = ControlHeld(kDownWord) || ControlHeld(kRightWord);
    const bool up = ControlHeld(kUpWord) || ControlHeld(kLeftWord);
    s.keyRepeat = down || up ? s.keyRepeat + 1 : 0;
    const bool step = s.keyRepeat == 1 || (s.keyRepeat > 1 && s.keyRepeat % 3 == 0);
    const std::int32_t bottom = s.firstShown + Capacity(s);
    if (down && step) {
        const std::int32_t next = s.selectedLink + 1;
        if (next < s.linkCount && LinkAt(s.firstLink + next).line < bottom)
            SelectLink(s, next);
        else
            ScrollLines(s, 1);
    } else if (up && step) {
        const std::int32_t previous = s.selectedLink - 1;
        if (previous >= 0 && LinkAt(s.firstLink + previous).line >= s.firstShown)
            SelectLink(s, previous);
        else
            ScrollLines(s, -1);
    }
    if (ControlPressed(kOkWord) && s.selectedLink >= 0) {
        const LinkRecord& link = LinkAt(s.firstLink + s.selectedLink);
        PushHyperPage(s.index, link.targets[g_HyperLinkColumn & 3], s.firstShown - s.firstLine,
                      s.selectedLink);
    } else if (ControlPressed(kPageBackWord)) {
        PopHyperPage(s.index);
    }
}

// A HUD screen of the terminal, the map, the schematic or the priority list is up.
bool ScreenHudUp() {
    const std::int32_t mode = CurrentHudMode();
    return mode == HUD_TERMINAL || mode == HUD_MAP || mode == HUD_SCHEMATIC || mode == HUD_PRIORITY;
}

// The sentence menus and the inventory hide the balloons while they are up. While the sentence
// menus wait for a line of their talk (the partner's opening line said as the player opens the
// talk, or an answer) they are not shown, and the line they wait for shows: hidden, it would be
// typed out, linger and close unseen, and the menus would open on a talk whose line nobody read.
bool Hidden(const Slot& s) {
    if (s.SpeakerIndex() == kStationComputer) return s.noRoom;
    if (ScreenHudUp() && !s.Page()) return true;
    if (g_WorldState == WS_READ) return true;
    const bool menusUp = g_WorldState == WS_TALK && !g_TalkState.waiting;
    return (menusUp || g_WorldState == WS_INVENTORY) && s.Frame() != SlotStyle::kFramedBox;
}

std::int32_t DistanceToPlayer(const Slot& s) {
    if (s.speaker == nullptr || g_PlayerCharacter == nullptr) return 0x7FFFFFFF;
    if (s.speaker->index == kPlayerCharacter) return 1;
    return std::abs(s.speaker->position.x - g_PlayerCharacter->position.x) +
           std::abs(s.speaker->position.y - g_PlayerCharacter->position.y);
}

// Character 1's slots show always; of the others only the nearest speaker's, one on screen
// before one off it.
void ChooseShown() {
    std::int32_t best = -1;
    for (std::int32_t i = 0; i < kSpeechSlots; ++i) {
        Slot& s = g_slots[i];
        if (!s.Open() || s.Frame() == SlotStyle::kFlatBox || s.Frame() == SlotStyle::kNoBackground)
            continue;
        s.point = SpeakerPoint(s);
        if (s.SpeakerIndex() == kStationComputer && s.Frame() == SlotStyle::kBalloon &&
            s.point.code != kPlaceOnScreen) {
            std::int32_t x, y;
            s.noRoom = !BesideMenus(s.rect.width, s.rect.height, x, y);
        }
        if (s.SpeakerIndex() == kStationComputer || Hidden(s)) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const Slot& b = g_slots[best];
        const bool onScreen = s.point.code == kPlaceOnScreen;
        const bool bestOnScreen = b.point.code == kPlaceOnScreen;
        if ((onScreen && !bestOnScreen) ||
            (onScreen == bestOnScreen && DistanceToPlayer(s) < DistanceToPlayer(b)))
            best = i;
    }
    for (std::int32_t i = 0; i < kSpeechSlots; ++i) {
        Slot& s = g_slots[i];
        if (!s.Open()) continue;
        const bool chosen = s.Frame() == SlotStyle::kFlatBox ||
                            s.Frame() == SlotStyle::kNoBackground ||
                            s.SpeakerIndex() == kStationComputer || i == best;
        if (!chosen || (IsFramed(s) && Hidden(s))) {
            ReleaseBox(s);
            s.visibility = 0;
        } else if (!TakeBox(s)) {
            // A line whose owner waits for it to be done stays open and hidden, typing on, until
            // a box is free or it is done and its owner closes it: closed here, it would never be
            // done for its owner (a free slot is not), and once its number was taken again its
            // owner would close another speaker's line. Windows are closed; their owners ask
            // nothing of them.
            if (s.Kind() == SlotStyle::kSpeech)
                s.visibility = 0;
            else
                CloseSpeech(i);
        } else {
            s.visibility = s.visibility == 0 ? 1 : 2;
        }
    }
}

} // namespace

SpeakerPointSource g_SpeakerPoint = FigurePoint;

void InitSpeech() {
    g_sheets[0] = LoadSpriteSheet(kBalloonSheet, 0);
    g_sheets[1] = LoadSpriteSheet(kSpeechIconSheet, 0);
    OpenLineStore();
    ResetSpeech();
}

void ResetSpeech() {
    ClearLineStore();
    ClearLinks();
    for (std::int32_t& owner : g_boxOwners)
        owner = -1;
    for (Slot& s : g_slots)
        s = Slot();
    for (LineItem& item : g_items)
        item = LineItem();
    for (SpeechLineRecord& r : g_records)
        r = SpeechLineRecord();
    g_arrowRed = 0;
    g_arrowStep = kArrowRedStep;
}

void ReleaseSpeech() {
    CloseAllSpeech();
    CloseLineStore();
}

std::uint8_t OpenSpeech(const SpeechRect& rect, const char* text, const SpeechStyle& look,
                        const Character* speaker, std::uint32_t pageBytes) {
    const std::uint8_t frame = look.style & SlotStyle::kFrameMask;
    const bool framed = frame == SlotStyle::kBalloon || frame == SlotStyle::kFramedBox;
    // A height of 0 is refused as a width below 12 is: the sizing divides by it.
    const bool hyperPage = (look.style & SlotStyle::kKindMask) == SlotStyle::kHyperPage;
    if (rect.width < 12 || rect.height <= 0 || text == nullptr || (!hyperPage && text[0] == '\0') ||
        (framed && speaker == nullptr))
        return kNoSpeechSlot;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    PageLinks page;
    if (hyperPage) {
        if (!ReadPage(bytes, pageBytes, page)) return kNoSpeechSlot;
        bytes += page.textOffset;
        if (*bytes == 0) return kNoSpeechSlot;
    }
    const std::int32_t printable = CountPrintable(bytes);
    if (framed && printable == 0) return kNoSpeechSlot;
    std::int32_t index = 0;
    while (index < kSpeechSlots && g_slots[index].Open())
        ++index;
    if (index == kSpeechSlots) return kNoSpeechSlot;
    Slot& s = g_slots[index];
    s = Slot();
    s.index = static_cast<std::uint8_t>(index);
    s.style = look.style;
    s.speaker = speaker;
    s.lineHeight = static_cast<std::uint8_t>(FontLineHeight(s.Font()) + 2);

    std::int32_t w = rect.width, h = rect.height;
    if (framed) SizeBalloon(printable, rect.width, rect.height, s.lineHeight, w, h);
    s.text = StoreText(index, bytes);
    if (s.text < 0) return Refuse(s);

    WrappedLine lines[kLineRecords];
    WrapResult wrap = WrapStoredText(index, s.text, w, s.Font(), lines, kLineRecords);
    while (wrap.wanted > 0 && s.Kind() == SlotStyle::kSpeech) {
        w = wrap.wanted;
        wrap = WrapStoredText(index, s.text, w, s.Font(), lines, kLineRecords);
    }
    if (wrap.wanted > 0 || wrap.lines == 0 || wrap.lines > kLineRecords) return Refuse(s);

    if (framed) {
        const std::int32_t linesHeight = wrap.lines * s.lineHeight;
        if (linesHeight >= 36 && linesHeight <= 84) h = linesHeight;
        if (wrap.widest >= 80 && wrap.widest <= 200) w = wrap.widest;
        w = std::max(w, wrap.widest);
        s.point = SpeakerPoint(s);
        Place(s, w, h);
    } else {
        s.rect = rect;
    }
    s.background = 0x2A000000u | kBackground;
    s.textColour = look.colour;

    const std::int32_t first =
        FreeRun(g_records, kLineRecords, wrap.lines,
                [](const SpeechLineRecord& r) { return r.item == kRecordFree; });
    if (first < 0) return Refuse(s);
    s.firstLine = first;
    s.lastLine = first + wrap.lines - 1;
    for (std::int32_t l = 0; l < wrap.lines; ++l)
        g_records[first + l] = {
            0, 0, lines[l].start, lines[l].width, lines[l].carriedCode, lines[l].carriedParam};
    const std::int32_t fit = s.rect.height / s.lineHeight;
    const std::int32_t items =
        wrap.lines <= fit ? wrap.lines : fit + 2 + (s.rect.height % s.lineHeight ? 1 : 0);
    const std::int32_t firstItem =
        FreeRun(g_items, kLineItems, items, [](const LineItem& i) { return i.owner == kItemNone; });
    if (firstItem < 0) return Refuse(s);
    if (s.Page()) {
        s.firstLink = ReserveLinks(index, page, s.text, g_records, s.firstLine, s.lastLine);
        if (s.firstLink < 0) return Refuse(s);
        s.linkCount = page.count;
    }
    for (std::int32_t k = 0; k < items; ++k)
        g_items[firstItem + k] = {static_cast<std::uint8_t>(index), -1, -1, -1, 0, 0};
    s.firstItem = static_cast<std::uint8_t>(firstItem);
    s.itemCount = static_cast<std::uint8_t>(items);
    s.firstShown = s.firstLine;
    s.revealLine = s.firstLine;
    s.revealPos = s.Kind() == SlotStyle::kSpeech ? g_records[s.firstLine].start : -1;
    if (s.Kind() != SlotStyle::kSpeech) {
        s.revealLine = s.lastLine;
        s.savedState = g_WorldState;
        g_WorldState = WS_READ;
    }
    if (s.linkCount > 0) SelectLink(s, 0);
    s.visibility = 2;
    return s.index;
}

std::int32_t CloseSpeech(std::int32_t slot) {
    Slot* s = SlotAt(slot);
    if (s == nullptr) return 1;
    if (!s->Open()) return 255;
    ReleaseBox(*s);
    FreeSlotStores(*s);
    if (s->Kind() != SlotStyle::kSpeech) g_WorldState = s->savedState;
    *s = Slot();
    return 0;
}

void CloseAllSpeech() {
    for (std::int32_t i = 0; i < kSpeechSlots; ++i) {
        const std::uint8_t frame = g_slots[i].Frame();
        if (g_slots[i].Open() && (frame == SlotStyle::kBalloon || frame == SlotStyle::kFramedBox))
            CloseSpeech(i);
    }
    ResetSpeech();
}

std::int32_t IsSpeechDone(std::int32_t slot) {
    const Slot* s = SlotAt(slot);
    return s == nullptr || s->progress == SpeechProgress::kDone ? 1 : 0;
}

std::int32_t ConfirmSpeech() {
    const std::uint16_t key = g_ControlWords.words[kConfirmWord];
    if (!g_SpeechBubbleConfirm || !PadHeld(key)) return 0;
    PadClear(key);
    std::int32_t confirmed = 0;
    for (Slot& s : g_slots) {
        if (s.Open() && s.progress == SpeechProgress::kWaiting) {
            s.progress = SpeechProgress::kDone;
            confirmed = 1;
        }
    }
    if (g_WorldHold == kWorldHeldBySpeech) g_WorldHold = kWorldRuns;
    return confirmed;
}

void UpdateSpeech(OTagCell* table) {
    ChooseShown();
    NextSpeechFrameBuffer();
    const std::uint16_t key = g_ControlWords.words[kConfirmWord];
    const bool pressed = PadPressed(key) != 0;
    for (Slot& s : g_slots) {
        if (!s.Open()) continue;
        if (g_WorldHold != kWorldHeldByMenu) Advance(s, pressed);
        if (s.Frame() == SlotStyle::kBalloon) Follow(s);
        if (s.box == 255) continue;
        if (s.Page() || !ScreenHudUp()) SetTextColourValue(kTextColour, s.textColour);
        if (s.Page()) {
            SetTextColourValue(kLinkColour, s.linkCount > 0 ? kLinkBgr : s.textColour);
            SetTextColourValue(kSelectedLinkColour, kSelectedLinkBgr);
        }
        LayOutLines(s);
        const bool framed = s.Frame() == SlotStyle::kBalloon || s.Frame() == SlotStyle::kFramedBox;
        if (framed && table != nullptr)
            DrawSpeechFrame(s.index, s.rect, s.point, s.Frame() == SlotStyle::kBalloon,
                            s.SpeakerIndex(), table + s.box);
    }
    DrawHiddenSpeakers(table);
}

void MoveSpeechBox(std::int32_t slot, std::int32_t x, std::int32_t y) {
    Slot* s = SlotAt(slot);
    if (s == nullptr || !s->Open()) return;
    s->rect.x = x;
    s->rect.y = y;
    if (s->box != 255) DefineTextBox(s->box, 1, BoxRect(s->rect));
}

void ScrollSpeech(std::int32_t slot, std::int32_t lineDelta, std::int32_t link) {
    Slot* s = SlotAt(slot);
    if (s == nullptr || !s->Open()) return;
    if (lineDelta > 0) ScrollLines(*s, lineDelta);
    s->scrolled = 0;
    s->scrollRemaining = 0;
    s->pendingLink = link;
}

namespace {

// The next red level, bouncing between the lower bound and 255.
std::int32_t StepArrowRed(std::int32_t lower) {
    g_arrowRed += g_arrowStep;
    if (g_arrowRed >= 255) {
        g_arrowRed = 255;
        g_arrowStep = -kArrowRedStep;
    } else if (g_arrowRed <= lower) {
        g_arrowRed = lower;
        g_arrowStep = kArrowRedStep;
    }
    return g_arrowRed;
}

} // namespace

void DrawSpeechArrows(std::int32_t slot, OTagCell* table) {
    const Slot* s = SlotAt(slot);
    if (s == nullptr || !s->Open() || s->box == 255 || table == nullptr) return;
    OTagCell* cell = table + s->box;
    const bool above = s->firstShown > s->firstLine;
    const bool below = s->firstShown + Capacity(*s) <= s->lastLine;
    if (s->Page()) {
        for (std::int32_t side = 0; side < 2; ++side) {
            const SpeechRect up{kPageArrowX[side], kPageArrowUpY, kPageArrowWidth,
                                kPageArrowHeight};
            const SpeechRect down{kPageArrowX[side], kPageArrowDownY, kPageArrowWidth,
                                  kPageArrowHeight};
            DrawScrollArrow(slot, 2 * side, true, up, above ? kSelectedLinkBgr : kLinkBgr, cell);
            DrawScrollArrow(slot, 2 * side + 1, false, down, below ? kSelectedLinkBgr : kLinkBgr,
                            cell);
        }
        return;
    }
    if (s->Kind() == SlotStyle::kSpeech) return;
    // Against the right edge, their middles 9 pixels inside the top and the bottom. With both
    // shown the level runs down to -255 and the up arrow shows its negation: they take turns.
    const std::int32_t right = s->rect.x + s->rect.width;
    const std::int32_t lower = above && below ? -255 : 0;
    if (above) {
        const std::int32_t red =
            std::clamp(lower < 0 ? -StepArrowRed(lower) : StepArrowRed(lower), 0, 255);
        DrawScrollArrow(
            slot, 0, true,
            {right - kArrowWidth, s->rect.y + 9 - kArrowHeight / 2, kArrowWidth, kArrowHeight},
            static_cast<std::uint32_t>(red), cell);
    }
    if (below) {
        const std::int32_t red = std::clamp(StepArrowRed(lower), 0, 255);
        DrawScrollArrow(slot, 1, false,
                        {right - kArrowWidth, s->rect.y + s->rect.height - 9 - kArrowHeight / 2,
                         kArrowWidth, kArrowHeight},
                        static_cast<std::uint32_t>(red), cell);
    }
}

void HideSpeechBoxes() {
    for (std::int32_t box = kFirstSpeechBox; box < kFirstSpeechBox + kSpeechBoxes; ++box)
        HideTextBox(box);
}

void ShowSpeechBoxes() {
    for (std::int32_t box = kFirstSpeechBox; box < kFirstSpeechBox + kSpeechBoxes; ++box)
        ShowTextBox(box);
}

bool ViewSpeech(std::int32_t slot, SpeechView& out) {
    const Slot* s = SlotAt(slot);
    out = SpeechView();
    if (s == nullptr || !s->Open()) return false;
    out.speaker = s->SpeakerIndex();
    out.rect = s->rect;
    out.progress = s->progress;
    out.shown = s->box != 255;
    out.box = s->box == 255 ? -1 : s->box;
    out.lines = s->lastLine - s->firstLine + 1;
    out.topLine = s->firstShown - s->firstLine;
    out.offset = s->scrolled;
    out.linkCount = s->linkCount;
    out.selectedLink = s->selectedLink;
    for (std::int32_t r = s->firstLine; r <= s->lastLine; ++r)
        out.lineCodes[r - s->firstLine] = g_records[r].carriedCode;
    std::int32_t typed = 0, whole = 0;
    char line[kSpeechViewText];
    for (std::int32_t r = s->firstLine; r <= s->lastLine; ++r) {
        const bool revealed = r < s->revealLine || (r == s->revealLine);
        const std::int32_t limit = r == s->revealLine ? s->revealPos : -1;
        const auto append = [&](char* to, std::int32_t& at, const char* text) {
            if (r > s->firstLine && at < kSpeechViewText - 1) to[at++] = '\n';
            for (const char* c = text; *c && at < kSpeechViewText - 1; ++c) {
                const auto b = static_cast<std::uint8_t>(*c);
                if (HasControlParameter(b) && c[1] != '\0')
                    ++c;
                else if (b >= 32)
                    to[at++] = *c;
            }
            to[at] = '\0';
        };
        LineText(*s, r, -1, line, kSpeechViewText);
        append(out.whole, whole, line);
        if (revealed) {
            LineText(*s, r, limit, line, kSpeechViewText);
            append(out.typed, typed, line);
        }
    }
    return true;
}
