// The menu bar the SDL host shows above a window's client area: its layout, its drawing in
// the platform's own face, and the mouse and keyboard rules of the bar and its popups.
#include "sdl_menu.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "gdi_text.h"
#include "plat/menu.h"
#include "window_system.h"

namespace plat::detail {

namespace {

constexpr UINT kAlt = 0x12;
constexpr UINT kLeftAlt = 0xA4;
constexpr UINT kRightAlt = 0xA5;
constexpr UINT kF10 = 0x79;
constexpr UINT kEscape = 0x1B;
constexpr UINT kReturn = 0x0D;
constexpr UINT kLeft = 0x25;
constexpr UINT kUp = 0x26;
constexpr UINT kRight = 0x27;
constexpr UINT kDown = 0x28;

// Layout, in pixels.
constexpr int kTitlePadding = 6; // left and right of a title's text
constexpr int kItemHeight = 16;
constexpr int kSeparatorHeight = 8;
constexpr int kPopupInset = 2;    // between the popup's edge and its items
constexpr int kTickColumn = 16;   // before an item's text: the tick mark's place
constexpr int kItemTrailing = 12; // after the longest text

// Colours, 0x00RRGGBB.
constexpr std::uint32_t kFace = 0xC0C0C0;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kGreyText = 0x808080;
constexpr std::uint32_t kHighlight = 0x000080;
constexpr std::uint32_t kHighlightText = 0xFFFFFF;
constexpr std::uint32_t kShadow = 0x404040;
constexpr std::uint32_t kLight = 0xFFFFFF;

// The tick mark, 7 x 6, top row first; bit 6 is the leftmost column.
constexpr std::uint8_t kTick[] = {0x01, 0x03, 0x46, 0x6C, 0x38, 0x10};

// Alt may arrive as the general code or as the left or right one, so all three count as the same
// key.
bool IsAlt(UINT key) {
    return key == kAlt || key == kLeftAlt || key == kRightAlt;
}

// The characters shown: a single '&' marks the next one as the key letter, "&&" shows one.
int ShownLength(const std::string& text) {
    int length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the marker and counts the character after it: "&File" gives 4 and "A&&B" gives 3.
        // A '&' at the very end marks nothing and is counted as a character itself.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        ++length;
    }
    return length;
}

// The key letter of a text (the character after a single '&', as its key's virtual code: the
// upper-case letter or the digit); 0 when it has none.
UINT KeyLetter(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // Both characters of "&&" are passed over. Otherwise the second one would be taken for a
        // marker, and "R&&D" would answer to D.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // The cast keeps characters above 0x7F from reaching toupper as negative values, for which
        // its behaviour is undefined.
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// The first entry whose key letter is the key's; -1 when none has it.
int EntryWithLetter(const std::vector<MenuEntry>& entries, UINT key) {
    const bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    // Other keys must not be compared, because virtual keys and characters share numbers: 0x26 is
    // the Up key and also '&'. The test also keeps key 0 from matching the 0 that KeyLetter
    // returns for a text without a letter.
    if (!letter) return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].separator && KeyLetter(entries[i].text) == key) return static_cast<int>(i);
    }
    return -1;
}

int TextWidth(const std::string& text) {
    return ShownLength(text) * kGlyphCellWidth;
}

// The right and bottom edges are outside, so two titles or items that touch never both claim the
// pixel between them.
bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

int EntryHeight(const MenuEntry& entry) {
    return entry.separator ? kSeparatorHeight : kItemHeight;
}

// Draws into the caller's buffer through a reference, so it must not outlive that buffer. Pixels
// lie row by row, and the buffer needs at least width * height of them.
class Canvas {
public:
    Canvas(std::vector<std::uint32_t>& pixels, int width, int height)
        : m_pixels(pixels), m_width(width), m_height(height) {}

    void Put(int x, int y, std::uint32_t colour) {
        // The clipping for all drawing happens here. The shapes above it may reach past the
        // surface, as a popup in a small window does, and lose just the part outside.
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
        m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                 static_cast<std::size_t>(x)] = colour;
    }
    void Fill(const RECT& r, std::uint32_t colour) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Put(x, y, colour);
    }
    // Four one-pixel strips that lie inside the rectangle, so the frame covers the outermost
    // pixels of an area already filled.
    void Frame(const RECT& r, std::uint32_t colour) {
        Fill({r.left, r.top, r.right, r.top + 1}, colour);
        Fill({r.left, r.bottom - 1, r.right, r.bottom}, colour);
        Fill({r.left, r.top, r.left + 1, r.bottom}, colour);
        Fill({r.right - 1, r.top, r.right, r.bottom}, colour);
    }
    // The text with its key letter underlined, its cells' top left at x, y.
    void Text(const std::string& text, int x, int y, std::uint32_t colour) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            bool keyLetter = false;
            // Reads '&' by the same rule as ShownLength. The two must stay in step, or the text
            // would not fit the width that the layout reserved for it.
            if (text[i] == '&' && i + 1 < text.size()) {
                ++i;
                keyLetter = text[i] != '&';
            }
            const std::uint8_t* rows = GlyphRows(static_cast<unsigned char>(text[i]));
            // A glyph is five columns wide with bit 4 leftmost; the rest of the cell's width is
            // left untouched as spacing.
            for (int row = 0; row < kGlyphCellHeight; ++row)
                for (int column = 0; column < 5; ++column)
                    if (rows[row] & (0x10 >> column)) Put(x + column, y + row, colour);
            // The underline lies in the row just below the cell, so a text with a key letter takes
            // one pixel more than the cell height.
            if (keyLetter) Fill({x, y + kGlyphCellHeight, x + 5, y + kGlyphCellHeight + 1}, colour);
            x += kGlyphCellWidth;
        }
    }
    void Tick(int x, int y, std::uint32_t colour) {
        // Row 2, for example, is 0x46: bits 6, 2 and 1, which set columns 0, 4 and 5.
        for (int row = 0; row < static_cast<int>(std::size(kTick)); ++row)
            for (int column = 0; column < 7; ++column)
                if (kTick[row] & (0x40 >> column)) Put(x + column, y + row, colour);
    }

private:
    std::vector<std::uint32_t>& m_pixels;
    int m_width, m_height;
};

// Appends the menu's items to out, or nothing when the handle finds no menu. It runs under the
// lock that ReadMenuBar takes, which must be held for the whole walk.
void ReadEntries(HMENU handle, std::vector<MenuEntry>& out, int depth) {
    const Menu* menu = FindMenuLocked(handle);
    if (!menu) return;
    for (const MenuItem& item : menu->items) {
        MenuEntry entry;
        entry.text = item.text;
        entry.id = item.id;
        entry.state = item.state;
        entry.separator = item.separator;
        entry.popup = item.popup != nullptr;
        // Reads one level of popups below the bar. A popup inside a popup keeps its flag but gets
        // no items; it is shown as a plain line, and Choosable refuses it.
        if (entry.popup && depth == 0) ReadEntries(item.popup, entry.items, depth + 1);
        out.push_back(std::move(entry));
    }
}

} // namespace

// A separator, an entry that leads to a popup and a greyed or disabled entry give no command. Such
// entries can still be highlighted, except for separators.
bool MenuEntry::Choosable() const {
    return !separator && !popup && !(state & (MF_GRAYED | MF_DISABLED));
}

// Builds the whole list under the system lock, so the view can lay out and draw later without
// holding it. An unknown window or one without a bar gives an empty list.
std::vector<MenuEntry> ReadMenuBar(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    std::vector<MenuEntry> bar;
    const Window* w = FindWindowLocked(window);
    if (w && HasMenuBarLocked(*w)) ReadEntries(w->menu, bar, 0);
    return bar;
}

// Returns whether a redraw is needed. An equal bar changes nothing, so calling this repeatedly
// does not disturb an open popup.
bool MenuBarView::SetBar(std::vector<MenuEntry> bar) {
    if (bar == m_bar) return false;
    m_bar = std::move(bar);
    // The size is tested before m_bar is indexed, since the new bar may be shorter than the old
    // one. The popup closes when its title is gone or no longer has a popup; otherwise it stays
    // open.
    if (m_open >= static_cast<int>(m_bar.size()) || (m_open >= 0 && !m_bar[m_open].popup)) {
        Close();
    } else if (m_open >= 0 && m_highlight >= static_cast<int>(m_bar[m_open].items.size())) {
        m_highlight = -1;
    }
    return true;
}

// Returns whether a popup was open, which callers use as their redraw flag. m_pressConsumed and
// m_armOnRelease are left alone because they belong to a button that may still be down.
bool MenuBarView::Close() {
    const bool wasOpen = m_open >= 0;
    m_open = -1;
    m_highlight = -1;
    m_pressed = false;
    m_titleArmed = false;
    return wasOpen;
}

// Titles stand side by side from x = 0, each as wide as its text plus 12 pixels of padding. The
// index must be valid; there is no check here.
RECT MenuBarView::TitleRect(int index) const {
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += TextWidth(m_bar[i].text) + 2 * kTitlePadding;
    return {x, 0, x + TextWidth(m_bar[index].text) + 2 * kTitlePadding, m_rowHeight};
}

// Hangs below the bar at its title's left edge, as wide as the longest text needs. Two items with
// a separator between them give a height of 16 + 8 + 16 + 4 = 44.
RECT MenuBarView::PopupRect(int index) const {
    const MenuEntry& title = m_bar[index];
    int width = 0, height = 0;
    for (const MenuEntry& item : title.items) {
        width = std::max(width, TextWidth(item.text));
        height += EntryHeight(item);
    }
    const RECT t = TitleRect(index);
    return {t.left, m_rowHeight, t.left + kTickColumn + width + kItemTrailing + 2 * kPopupInset,
            m_rowHeight + height + 2 * kPopupInset};
}

// Adds up the heights of the entries before it. Items span the popup's inner width and touch each
// other, so no gap between them misses the mouse.
RECT MenuBarView::ItemRect(int popup, int item) const {
    const RECT p = PopupRect(popup);
    int y = p.top + kPopupInset;
    const auto& items = m_bar[popup].items;
    for (int i = 0; i < item; ++i)
        y += EntryHeight(items[i]);
    return {p.left + kPopupInset, y, p.right - kPopupInset, y + EntryHeight(items[item])};
}

int MenuBarView::TitleAt(int x, int y) const {
    for (int i = 0; i < static_cast<int>(m_bar.size()); ++i)
        if (Inside(TitleRect(i), x, y)) return i;
    return -1;
}

// Gives -1 for a separator or a point outside the items. Greyed items are returned, so they take
// the highlight although Choose refuses them.
int MenuBarView::ItemAt(int x, int y) const {
    if (m_open < 0) return -1;
    for (int i = 0; i < static_cast<int>(m_bar[m_open].items.size()); ++i)
        if (Inside(ItemRect(m_open, i), x, y) && !m_bar[m_open].items[i].separator) return i;
    return -1;
}

// Steps with wrap-around past separators and needs an open popup. With nothing but separators, or
// no items at all, it returns the starting value.
int MenuBarView::NextItem(int from, int step) const {
    const auto& items = m_bar[m_open].items;
    const int count = static_cast<int>(items.size());
    int at = from;
    for (int tried = 0; tried < count; ++tried) {
        // The second modulo is needed because % keeps the sign in C++: from 0 with step -1 and 5
        // items, -1 becomes 4.
        at = ((at + step) % count + count) % count;
        if (!items[at].separator) return at;
    }
    return from;
}

MenuBarView::Outcome MenuBarView::Open(int index, bool highlightFirst) {
    Outcome outcome;
    outcome.consumed = true;
    if (index < 0 || index >= static_cast<int>(m_bar.size()) || !m_bar[index].popup) return outcome;
    // Must come before NextItem, which reads the items of m_open. Starting at -1 with step 1 lands
    // on the first entry that is not a separator.
    m_open = index;
    m_highlight = highlightFirst ? NextItem(-1, 1) : -1;
    m_titleArmed = false;
    outcome.redraw = true;
    return outcome;
}

// Accepts -1, which comes from Return without a highlight or a release off the items; the input is
// then consumed and the popup stays open.
MenuBarView::Outcome MenuBarView::Choose(int item) {
    Outcome outcome;
    outcome.consumed = true;
    if (m_open < 0 || item < 0) return outcome;
    const MenuEntry& entry = m_bar[m_open].items[item];
    // A greyed or disabled item cannot be chosen: the popup stays open, as on the desktop.
    if (!entry.Choosable()) return outcome;
    outcome.chosen = entry.id;
    outcome.redraw = Close();
    return outcome;
}

MenuBarView::Outcome MenuBarView::MouseDown(int x, int y) {
    const Outcome outcome = Press(x, y);
    m_pressConsumed = outcome.consumed;
    return outcome;
}

// Tests titles first, then the open popup, then the empty part of the bar. A press on a title thus
// works the same whether or not another popup is open.
MenuBarView::Outcome MenuBarView::Press(int x, int y) {
    Outcome outcome;
    const int title = TitleAt(x, y);
    if (title >= 0) {
        if (!m_bar[title].popup) {
            outcome.redraw = Close();
            if (m_bar[title].Choosable()) outcome.chosen = m_bar[title].id;
            outcome.consumed = true;
            return outcome;
        }
        // Closes on a second click. The title is armed by the release of an earlier press on it,
        // so a popup opened by key or by sliding the mouse survives the first click on its title.
        if (m_open == title && m_titleArmed) {
            outcome.redraw = Close();
            outcome.consumed = true;
            return outcome;
        }
        m_armOnRelease = true;
        if (m_open == title) {
            outcome.consumed = true;
            return outcome;
        }
        return Open(title, false);
    }
    if (m_open >= 0) {
        outcome.consumed = true;
        if (Inside(PopupRect(m_open), x, y)) {
            // MouseUp chooses an item only if the press was also made inside the popup, so
            // releasing a press from the title over an item chooses nothing.
            m_pressed = true;
            const int item = ItemAt(x, y);
            outcome.redraw = item != m_highlight;
            m_highlight = item;
        } else {
            // A click beside the open popup only closes it.
            outcome.redraw = Close();
        }
        return outcome;
    }
    outcome.consumed = y < m_rowHeight;
    return outcome;
}

MenuBarView::Outcome MenuBarView::MouseUp(int x, int y) {
    const bool pressConsumed = m_pressConsumed;
    m_pressConsumed = false;
    // The flag is cleared even if the popup has closed meanwhile, so it cannot arm a title opened
    // later.
    if (std::exchange(m_armOnRelease, false) && m_open >= 0) m_titleArmed = true;
    if (m_open >= 0 && m_pressed) {
        m_pressed = false;
        return Choose(ItemAt(x, y));
    }
    // The release of a press that the window saw goes to the window, and only that one.
    Outcome outcome;
    outcome.consumed = pressConsumed;
    return outcome;
}

MenuBarView::Outcome MenuBarView::MouseMove(int x, int y) {
    Outcome outcome;
    if (m_open < 0) {
        outcome.consumed = y < m_rowHeight;
        return outcome;
    }
    outcome.consumed = true;
    const int title = TitleAt(x, y);
    // Once a popup is open, sliding along the bar switches popups without a click. A title that
    // has none leaves the open one as it is.
    if (title >= 0 && title != m_open && m_bar[title].popup) return Open(title, false);
    if (Inside(PopupRect(m_open), x, y)) {
        const int item = ItemAt(x, y);
        outcome.redraw = item != m_highlight;
        m_highlight = item;
    }
    return outcome;
}

// Other buttons do nothing in the menu, but are kept from the window over the bar and, while a
// popup is open, everywhere.
MenuBarView::Outcome MenuBarView::OtherButton(int y) const {
    Outcome outcome;
    outcome.consumed = m_open >= 0 || y < m_rowHeight;
    return outcome;
}

MenuBarView::Outcome MenuBarView::Key(UINT key, bool down) {
    Outcome outcome;
    // Tracked before any branch, so that the state stays right whether a popup is open or not.
    if (IsAlt(key)) m_altHeld = down;
    if (m_open < 0) {
        if (IsAlt(key)) {
            // Alt pressed and released alone opens the bar, as F10 does.
            if (down) {
                m_altAlone = true;
                return outcome;
            }
            const bool alone = m_altAlone;
            m_altAlone = false;
            if (alone) {
                outcome = Open(0, true);
                outcome.consumed = false; // the window saw the press, so it sees the release
            }
            return outcome;
        }
        // Another key pressed during Alt makes it a combination, so releasing Alt afterwards does
        // not open the bar.
        if (down) m_altAlone = false;
        if (key == kF10 && down) return Open(0, true);
        // Alt with a title's key letter opens its popup (or chooses a title without one).
        const int title = down && m_altHeld ? EntryWithLetter(m_bar, key) : -1;
        if (title >= 0 && m_bar[title].popup) return Open(title, true);
        if (title >= 0) {
            outcome.consumed = true;
            if (m_bar[title].Choosable()) outcome.chosen = m_bar[title].id;
        }
        return outcome;
    }
    // Without this, an Alt press that closes the popup could open it again on release, since the
    // closed branch would still find the flag set.
    m_altAlone = false;
    if (!down) return outcome;
    outcome.consumed = true;
    const int count = static_cast<int>(m_bar.size());
    switch (key) {
    case kEscape:
    case kF10:
    case kAlt:
    case kLeftAlt:
    case kRightAlt:
        outcome.redraw = Close();
        break;
    case kUp:
    case kDown:
        // With no highlight, Up starts from 0 and wraps to the last entry. Starting from -1 would
        // skip it: with 5 items, -2 wraps to 3 instead of 4. Down does start from -1 and reaches
        // 0.
        m_highlight =
            NextItem(m_highlight < 0 && key == kUp ? 0 : m_highlight, key == kUp ? -1 : 1);
        outcome.redraw = true;
        break;
    case kLeft:
    case kRight:
        // Tries the other titles in turn, wrapping at the ends and skipping those without a popup.
        // With three titles, Left from 0 tries 2 and then 1.
        for (int step = 1; step < count; ++step) {
            const int next = ((m_open + (key == kLeft ? -step : step)) % count + count) % count;
            if (m_bar[next].popup) return Open(next, true);
        }
        break;
    case kReturn:
        return Choose(m_highlight);
    default: {
        // An item's key letter chooses it; with Alt held, another title's opens that popup.
        const int item = EntryWithLetter(m_bar[m_open].items, key);
        // Items take precedence over titles. A greyed item with this letter also ends the search,
        // leaving the popup open.
        if (item >= 0) return Choose(item);
        const int title = m_altHeld ? EntryWithLetter(m_bar, key) : -1;
        if (title >= 0 && m_bar[title].popup) return Open(title, true);
        break;
    }
    }
    return outcome;
}

// Paints the bar first and the popup last, so the popup covers whatever the buffer already holds
// below the bar.
void MenuBarView::Draw(std::vector<std::uint32_t>& pixels, int width, int height) const {
    Canvas canvas(pixels, width, height);
    canvas.Fill({0, 0, width, m_rowHeight}, kFace);
    const int textTop = (m_rowHeight - kGlyphCellHeight) / 2;
    for (int i = 0; i < static_cast<int>(m_bar.size()); ++i) {
        const RECT r = TitleRect(i);
        const bool greyed = (m_bar[i].state & (MF_GRAYED | MF_DISABLED)) != 0;
        std::uint32_t colour = greyed ? kGreyText : kText;
        if (i == m_open) {
            canvas.Fill(r, kHighlight);
            colour = kHighlightText;
        }
        canvas.Text(m_bar[i].text, r.left + kTitlePadding, textTop, colour);
    }
    if (m_open < 0) return;
    const RECT popup = PopupRect(m_open);
    canvas.Fill(popup, kFace);
    canvas.Frame(popup, kShadow);
    const auto& items = m_bar[m_open].items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const RECT r = ItemRect(m_open, i);
        const MenuEntry& item = items[i];
        if (item.separator) {
            // A grey line above a light one looks engraved. In the 8-pixel separator they fall on
            // rows 3 and 4.
            const int middle = (r.top + r.bottom) / 2;
            canvas.Fill({r.left, middle - 1, r.right, middle}, kGreyText);
            canvas.Fill({r.left, middle, r.right, middle + 1}, kLight);
            continue;
        }
        const bool greyed = (item.state & (MF_GRAYED | MF_DISABLED)) != 0;
        std::uint32_t colour = greyed ? kGreyText : kText;
        if (i == m_highlight) {
            canvas.Fill(r, kHighlight);
            // A greyed item keeps its grey text on the highlight, which shows that it cannot be
            // chosen.
            if (!greyed) colour = kHighlightText;
        }
        const int top = r.top + (kItemHeight - kGlyphCellHeight) / 2;
        if (item.state & MF_CHECKED) canvas.Tick(r.left + 4, top + 1, colour);
        canvas.Text(item.text, r.left + kTickColumn, top, colour);
    }
}

// A negative item asks for the title's own rectangle. Items have a place only while their popup is
// open; for a closed popup or an index out of range the result is empty.
std::optional<RECT> MenuBarView::Place(int popup, int item) const {
    if (popup < 0 || popup >= static_cast<int>(m_bar.size())) return std::nullopt;
    if (item < 0) return TitleRect(popup);
    if (popup != m_open || item >= static_cast<int>(m_bar[popup].items.size())) return std::nullopt;
    return ItemRect(popup, item);
}

} // namespace plat::detail
