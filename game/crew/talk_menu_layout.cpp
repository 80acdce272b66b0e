// The sentence menus on screen: the layout of a menu, its two columns of text boxes with a hot
// area per row, the preview beside the highlighted row, and the message line above them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "shell/hot_areas.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace {

// Draws the sentence menus in two columns of text boxes and the message line built from the words
// chosen so far. RefreshTalkMenus redraws the current column through ShowMenuInColumn, which
// clears the column, measures the menu and then creates its texts and hot areas; after the first
// column, PreviewHighlighted fills the second from the highlighted row. g_TalkState records what
// each column shows and where the first one ends, so the first has to be drawn before the second
// is placed beside it. Pushing or popping a message word recomposes the whole line.
constexpr std::int32_t kFont = 0;
constexpr std::int32_t kLabelColour = 5;
constexpr std::int32_t kLitColour = 7;
constexpr std::int32_t kBackColour = 8;
constexpr std::int32_t kColumnGap = 16;
constexpr std::int16_t kMessageX = 16;
constexpr std::int16_t kMessageY = 20;
constexpr std::int16_t kMessageHeight = 14;
constexpr std::int32_t kShortNoteWidth = 210;

// The address of the column's slot serves as its key, so hot areas are added and removed under the
// same value.
std::uintptr_t ColumnKey(std::int32_t column) {
    return reinterpret_cast<std::uintptr_t>(&g_TalkState.shown[column]);
}

// Callers take 32 off a character accepted here to get its capital: 'a' (97) gives 65, 224 gives
// 192. The argument is unsigned so that codes above 127 do not compare as negative.
bool IsLower(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 224 && c <= 254);
}

// Shared by the capitalised rows: a pointer into it holds good until RowText next capitalises a
// label, also when it came through MenuRowText.
char g_RowText[kWordLength];

// The row's label as shown: list rows start with a capital.
const char* RowText(std::int32_t menu, const TalkMenuItem& item) {
    const char* text = LabelText(item.label);
    if (menu != TalkMenuId::kList || !IsLower(static_cast<unsigned char>(text[0]))) return text;
    std::snprintf(g_RowText, sizeof g_RowText, "%s", text);
    g_RowText[0] = static_cast<char>(static_cast<unsigned char>(g_RowText[0]) - 32);
    return g_RowText;
}

std::int32_t TextWidth(const char* text) {
    TextSize size;
    MeasureText(text, kFont, size);
    return size.width;
}

} // namespace

const char* MenuRowText(std::int32_t menu, std::int32_t row) {
    const TalkMenu& m = g_TalkMenus[menu];
    return row >= 0 && row < m.count ? RowText(menu, m.items[row]) : "";
}

// The number is worked out at each call, so a column has to be cleared under the same g_GameMenuUp
// value it was drawn with.
std::int32_t ColumnBox(std::int32_t column) {
    return (g_GameMenuUp ? 8 : 2) + column;
}

std::int32_t MessageBox() {
    return g_GameMenuUp ? 10 : 4;
}

void LayoutTalkMenu(std::int32_t m) {
    TalkMenu& menu = g_TalkMenus[m];
    std::int32_t widest = 0;
    // The widest row must be known before a row can be centred, hence two passes. With a widest
    // row of 100 the menu is 108 wide, and a row of 60 starts at (100 - 60) / 2 + 4 = 24.
    for (std::int32_t i = 0; i < menu.count; ++i)
        widest = std::max(widest, TextWidth(RowText(m, menu.items[i])));
    menu.width = static_cast<std::int16_t>(menu.count > 0 ? widest + 8 : 0);
    menu.height = static_cast<std::int16_t>(menu.count > 0 ? menu.count * kRowHeight + 4 : 0);
    for (std::int32_t i = 0; i < menu.count; ++i)
        menu.items[i].x =
            static_cast<std::int16_t>((widest - TextWidth(RowText(m, menu.items[i]))) / 2 + 4);
}

void ClearColumn(std::int32_t column) {
    TalkMenuState& s = g_TalkState;
    const std::int32_t shown = s.shown[column];
    if (shown >= 0) {
        TalkMenu& menu = g_TalkMenus[shown];
        // The rows forget their text items, so SetRowColour ignores them until the menu is drawn
        // again.
        for (std::int32_t i = 0; i < kMaxMenuRows && i < std::max<std::int32_t>(menu.count, 0); ++i)
            menu.items[i].textItem = -1;
    }
    ClearTextBox(ColumnBox(column));
    DefineTextBox(ColumnBox(column), 1, TextRect{});
    RemoveMenuHotArea(ColumnKey(column));
    s.shown[column] = -1;
    if (column == 0) s.firstColumnRight = 0;
    if (column == 1) s.secondColumnTop = s.secondColumnBottom = 0;
}

void ShowMenuInColumn(std::int32_t m, std::int32_t column, std::int32_t x) {
    TalkMenuState& s = g_TalkState;
    ClearColumn(column);
    // Lists and relabelled rows change: the menu is laid out for what it shows now.
    LayoutTalkMenu(m);
    TalkMenu& menu = g_TalkMenus[m];
    const std::int32_t box = ColumnBox(column);
    DefineTextBox(box, 1, TextRect{static_cast<std::int16_t>(x), menu.y, menu.width, menu.height});
    SetTextBoxBackground(box, kBackColour, (menu.flags & TalkMenuFlag::kGame) ? 0 : 1);
    for (std::int32_t i = 0; i < menu.count; ++i) {
        TalkMenuItem& item = menu.items[i];
        // The highlight belongs to one column and menu, so a preview, drawn in column 1 while
        // s.column is 0, has no lit row.
        const bool lit = column == s.column && m == s.menu && i == s.highlight;
        item.textItem =
            static_cast<std::int16_t>(CreateText(RowText(m, item), box, item.x, 2 + kRowHeight * i,
                                                 kFont, lit ? kLitColour : kLabelColour));
        // The area uses the same 2 + kRowHeight * i offset as the row's text; the two must change
        // together.
        AddMenuHotArea(CRect(menu.width, kRowHeight, static_cast<std::int16_t>(x),
                             static_cast<std::int16_t>(menu.y + 2 + kRowHeight * i)),
                       i, static_cast<std::uint32_t>(m), ColumnKey(column));
    }
    s.shown[column] = m;
    if (column == 0) s.firstColumnRight = x + menu.width;
    if (column == 1) {
        s.secondColumnTop = menu.y;
        s.secondColumnBottom = menu.y + menu.height;
    }
}

void SetRowColour(std::int32_t m, std::int32_t row, std::int32_t colour) {
    const TalkMenu& menu = g_TalkMenus[m];
    if (row < 0 || row >= menu.count || menu.items[row].textItem < 0) return;
    SetTextColour(menu.items[row].textItem, colour);
}

// The first column's x: 16 while talking, else the menu's own.
static std::int32_t FirstColumnX(std::int32_t m) {
    return g_WorldState == WS_TALK ? 16 : g_TalkMenus[m].x;
}

void PreviewHighlighted() {
    TalkMenuState& s = g_TalkState;
    const TalkMenu& menu = g_TalkMenus[s.menu];
    if (!(menu.flags & TalkMenuFlag::kPreview) || s.column != 0) return;
    // Clearing comes first, so a row with nothing to preview leaves the column empty instead of
    // showing the previous row's submenu.
    ClearColumn(1);
    if (s.highlight < 0 || s.highlight >= menu.count) return;
    const TalkMenuItem& item = menu.items[s.highlight];
    // A first column at x 16 and 108 wide ends at 124, so the preview goes to 140. The menu's own
    // x and width serve when it is not the one shown in column 0.
    const std::int32_t x =
        (s.shown[0] == s.menu ? s.firstColumnRight : menu.x + menu.width) + kColumnGap;
    std::int32_t sub = item.op;
    // A positive op names the submenu. Ops -1 and -2 ask for a topic list, which is filled into
    // kList first; the other ops have no preview.
    if (sub == -1 || sub == -2) {
        if (FillTopicList(sub == -1) == 0) return;
        sub = TalkMenuId::kList;
    } else if (sub <= 0) {
        return;
    } else if (menu.flags & TalkMenuFlag::kHeldList) {
        // The low 12 bits of code are the item instance: 0x4025 gives 37.
        RelabelHeldItemMenu(item.code & 0x0FFF);
    } else if (menu.flags & TalkMenuFlag::kFilledList) {
        FillCategoryRows(item.gapMask2, s.menu);
    }
    if (g_TalkMenus[sub].count <= 0) return;
    LayoutTalkMenu(sub);
    ShowMenuInColumn(sub, 1, x);
}

void RefreshTalkMenus() {
    TalkMenuState& s = g_TalkState;
    if (s.column == 0) {
        ShowMenuInColumn(s.menu, 0, FirstColumnX(s.menu));
        PreviewHighlighted();
    } else {
        // Relies on the first column still being on screen, since clearing it sets
        // firstColumnRight to 0.
        ShowMenuInColumn(s.menu, 1, s.firstColumnRight + kColumnGap);
    }
    RedrawMessageLine();
}

// ---- the message line ----

void PushMessageWords(const char* text) {
    TalkMenuState& s = g_TalkState;
    // An entry may hold several words but counts as one, so a single PopMessageWord takes it off.
    // With all entries in use the text is dropped.
    if (text == nullptr || text[0] == '\0' || s.wordCount >= kMaxMessageWords) return;
    CopyWord(s.words[s.wordCount++].text, text);
    RedrawMessageLine();
}

void PopMessageWord() {
    TalkMenuState& s = g_TalkState;
    if (s.wordCount > 0) --s.wordCount;
    RedrawMessageLine();
}

// The words joined, each "___" replaced by the label of the gap it stands for once known.
void ComposeMessage(char* out, std::size_t size) {
    const TalkMenuState& s = g_TalkState;
    std::size_t n = 0;
    // Gaps are counted across the entries: with labels "key" and "door", "use ___" and "on ___"
    // give "Use key on door".
    std::int32_t gap = 0;
    auto put = [&](const char* text, std::size_t length) {
        // Text beyond size - 1 characters is cut to keep room for the terminator, so size must be
        // at least 1.
        for (std::size_t i = 0; i < length && n + 1 < size; ++i)
            out[n++] = text[i];
    };
    for (std::int32_t w = 0; w < s.wordCount; ++w) {
        if (n > 0) put(" ", 1);
        for (const char* p = s.words[w].text; *p != '\0';) {
            if (std::strncmp(p, "___", 3) == 0) {
                if (gap < s.gapCount && s.gapLabel[gap][0] != '\0')
                    put(s.gapLabel[gap], std::strlen(s.gapLabel[gap]));
                else
                    put(p, 3);
                ++gap;
                p += 3;
            } else {
                put(p++, 1);
            }
        }
    }
    out[n] = '\0';
    if (IsLower(static_cast<unsigned char>(out[0])))
        out[0] = static_cast<char>(static_cast<unsigned char>(out[0]) - 32);
}

void ShowMessageText(const char* text) {
    TalkMenuState& s = g_TalkState;
    const std::int32_t box = MessageBox();
    ClearTextBox(box);
    if (text == nullptr || text[0] == '\0') {
        DefineTextBox(box, 1, TextRect{});
        s.messageBottom = 0;
        return;
    }
    const auto width = static_cast<std::int16_t>(TextWidth(text) + 8);
    DefineTextBox(box, 1, TextRect{kMessageX, kMessageY, width, kMessageHeight});
    SetTextBoxBackground(box, kBackColour, 1);
    CreateText(text, box, 4, 2, kFont, kLabelColour);
    s.messageBottom = kMessageY + kMessageHeight;
}

void RedrawMessageLine() {
    char line[kWordLength * 4];
    ComposeMessage(line, sizeof line);
    ShowMessageText(line);
}

// The note takes the place of the line's last word until the highlight moves or a row is
// chosen, and the word comes back then.
namespace {
MessageWord g_NoteHidWord;
bool g_NoteHidAWord = false;
} // namespace

void ShowNotAvailable() {
    TalkMenuState& s = g_TalkState;
    // A second call must stop here, or the note itself would be saved as the hidden word.
    if (s.notAvailable) return;
    char line[kWordLength * 4];
    ComposeMessage(line, sizeof line);
    const bool wide = TextWidth(line) > kShortNoteWidth;
    g_NoteHidAWord = s.wordCount > 0;
    // Taking the word off first also frees an entry, so the push succeeds even when the word list
    // was full.
    if (g_NoteHidAWord) g_NoteHidWord = s.words[--s.wordCount];
    PushMessageWords(wide ? "N/A" : "Not Available");
    s.notAvailable = 1;
}

void ClearNotAvailable() {
    TalkMenuState& s = g_TalkState;
    if (!s.notAvailable) return;
    s.notAvailable = 0;
    // The count is lowered directly, not through PopMessageWord, so the line is redrawn once, with
    // the hidden word back in place.
    if (s.wordCount > 0) --s.wordCount;
    if (g_NoteHidAWord && s.wordCount < kMaxMessageWords) s.words[s.wordCount++] = g_NoteHidWord;
    g_NoteHidAWord = false;
    RedrawMessageLine();
}
