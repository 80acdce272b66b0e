// The installer's screen window and its items.
#include "install/install_screen.h"

#include <algorithm>
#include <cstring>

#include "core/input_init.h"
#include "core/key_translator.h"
#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "graphics/pointer.h"
#include "graphics/raw_surface.h"
#include "menu/menu_items.h"
#include "menu/menu_profile.h"
#include "plat/kernel.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port/render_list.h"
#include "port/screen_text.h"

namespace {

constexpr std::int32_t kTextBox = 0;
constexpr std::int32_t kTextFont = 0;
constexpr std::int32_t kTextColour = 2;
constexpr std::uint32_t kBlinkMilliseconds = 500;
constexpr std::int16_t kScreenWidth = 320;
constexpr std::int16_t kScreenHeight = 240;
// The buttons beside the source and destination fields, and the fields.
constexpr std::int32_t kSourceButton = 1;
constexpr std::int32_t kDestinationButton = 2;
constexpr std::int32_t kSourceField = 20;
constexpr std::int32_t kDestinationField = 21;
constexpr std::int32_t kBackButton = 4;

// Null text becomes an empty string, and longer text is cut to kTextSize - 1 characters. strncpy
// writes no terminator when it cuts, so the last byte is set by hand.
void CopyText(char* out, const char* text) {
    std::strncpy(out, text != nullptr ? text : "", CInstItem::kTextSize - 1);
    out[CInstItem::kTextSize - 1] = 0;
}

// A press arrives as the plain button number or, for a double click, with kDoubleClickOffset
// added. The left button is 0, so its double click equals the offset itself.
bool IsLeftButton(std::int32_t button) {
    return button == 0 || button == CMouseRegion::kDoubleClickOffset;
}

} // namespace

// ---- items ------------------------------------------------------------------------------------

CInstItem::CInstItem(std::uint8_t itemKind, std::int32_t itemId, std::uint8_t onScreen,
                     CInstallScreen* owner, const char* initialText)
    : kind(itemKind), id(itemId), screen(onScreen), m_screen(owner) {
    CopyText(text, initialText);
}

void CInstItem::SetText(const char* newText) {
    CopyText(text, newText);
}

// Answers with the id of the neighbour in that direction. -1 stands both for a key that is no
// arrow and for a side without a neighbour, and the screen's HandleKey treats it as no move.
std::int32_t CInstItem::Link(std::uint32_t key) const {
    switch (key) {
    case kKeyUp:
        return up;
    case kKeyDown:
        return down;
    case kKeyLeft:
        return left;
    case kKeyRight:
        return right;
    default:
        return -1;
    }
}

void CInstItemRegion::Place(const CRect& rect) {
    x = rect.x;
    y = rect.y;
    width = rect.width;
    height = rect.height;
}

// Arms the item for Click, which ignores a release that no left press on the same item came
// before. The highlight is only posted here; the screen acts on it when the message reaches
// HandleMessage.
void CInstItemRegion::ButtonDown(CPoint, std::int32_t button) {
    if (!IsLeftButton(button)) return;
    if (CInstallScreen* s = m_item.Owner()) s->PostFor(kMsgInstHighlight, m_item, button);
    m_item.pressed = 1;
}

void CInstItemRegion::Click(CPoint, std::int32_t button) {
    if (!m_item.pressed) return;
    CInstallScreen* s = m_item.Owner();
    if (s) s->PostFor(kMsgInstClick, m_item, button);
    // Cleared so that one press gives at most one click message.
    m_item.pressed = 0;
    // The screen empties while the installer acts on the click.
    if (s && m_item.hideOthers) s->HideOtherItems(&m_item);
}

// An item that already has the highlight posts nothing, so moving the pointer in and out of it
// does not fill the queue or restart a field's cursor blink.
void CInstItemRegion::Enter() {
    if (m_item.highlighted) return;
    if (CInstallScreen* s = m_item.Owner()) s->PostFor(kMsgInstHighlight, m_item, 0);
}

// Ties an item to one entry of the menu table, which holds the pictures, while the item holds the
// links and the mouse region. The region starts disabled and without a place, because the menu
// item gets its position only after this constructor returns.
CInstEditButton::CInstEditButton(std::int32_t index, std::int32_t itemId, std::int32_t picture,
                                 std::int32_t highlightedPicture, CInstallScreen* owner,
                                 std::int32_t linkUp, std::int32_t linkDown, std::int32_t linkLeft,
                                 std::int32_t linkRight, std::int32_t hides)
    : CInstItem(kInstButton, itemId, 0, owner, nullptr), region(*this), menuIndex(index) {
    up = linkUp;
    down = linkDown;
    left = linkLeft;
    right = linkRight;
    hideOthers = hides;
    region.Enable(0);
    AddMenuButton(index, picture, highlightedPicture, -1, -1, -1, -1, nullptr, nullptr);
    // The table entry is written directly, so the index is checked first. With spinning at 0,
    // StartButtonPictureChange will accept the button's first picture change.
    if (index >= 0 && index < kMaxMenuItems) {
        MenuItem& item = g_MenuTables.current[index];
        item.delay = 0;
        item.stepCount = 0;
        item.spinning = 0;
    }
}

void CInstEditButton::Detach() {
    if (m_screen) m_screen->DetachRegion(&region);
}

// The rectangle is read from the menu table on each show, so the mouse region follows wherever
// PlaceMenuItem put the picture. A disabled region would leave the button visible but deaf to the
// mouse.
void CInstEditButton::Show() {
    const CRect rect = MenuItemScreenRect(menuIndex);
    pictureSize = CPoint(rect.width, rect.height);
    region.Place(rect);
    region.Enable(1);
    shown = 1;
}

void CInstEditButton::Hide() {
    region.Enable(0);
    shown = 0;
}

void CInstEditButton::OnHighlight() {
    SetMenuHighlight(menuIndex);
}

CInstEditField::CInstEditField(std::int32_t itemId, const CRect& rect, CInstallScreen* owner,
                               const char* initialText)
    : CInstItem(kInstEditField, itemId, 0, owner, initialText), region(*this),
      textPosition(rect.x, rect.y) {
    region.Place(rect);
    region.Enable(0);
}

// Must run before the field is deleted: the input queue and the screen were both given members of
// this object. The queue test covers a field whose handler was never attached.
void CInstEditField::Detach() {
    if (handler.Queue()) handler.Queue()->DetachHandler(&handler);
    if (m_screen) m_screen->DetachRegion(&region);
}

void CInstEditField::Show() {
    region.Enable(1);
    shown = 1;
}

void CInstEditField::Hide() {
    region.Enable(0);
    shown = 0;
}

// Starts the blink with the cursor on, so a field that has just been chosen shows it at once
// rather than up to half a second later.
void CInstEditField::OnHighlight() {
    cursorVisible = 1;
    blinkTime = plat::timeGetTime();
}

void CInstEditField::Draw(const CRect&) {
    if (!shown) return;
    if (highlighted) {
        const std::uint32_t now = plat::timeGetTime();
        // The cursor flips once more than 500 ms have passed: with blinkTime at 1000, a draw at
        // 1500 changes nothing and one at 1501 flips it. The unsigned difference stays right when
        // the millisecond counter wraps. Blinking advances only when the field is drawn.
        if (now - blinkTime > kBlinkMilliseconds) {
            cursorVisible = !cursorVisible;
            blinkTime = now;
        }
    }
    // One byte larger than the text buffer: kTextSize - 1 characters, the cursor and the
    // terminator fill it exactly.
    char line[kTextSize + 1];
    std::snprintf(line, sizeof line, "%s%s", text, cursorVisible && highlighted ? "_" : "");
    PrintText(line, kTextBox, textPosition.x, textPosition.y, kTextFont, kTextColour);
}

// Refuses a backslash straight after another, so "C:\" stays as it is when the key is pressed
// again. A backslash as the first character is allowed.
bool CInstEditField::KeyAllowed(std::uint32_t key) const {
    const std::size_t length = std::strlen(text);
    return !(key == kKeyBackslash && length > 0 && text[length - 1] == '\\');
}

// Edits the text at its end only; there is no cursor position to move. Key releases are passed on
// with 0 even when they change the shift state, so other handlers still see them.
int CInstEditField::HandleKey(CMessage& message) {
    if (!highlighted) return 0;
    if (message.type == kMsgKeyUp) {
        if (message.param == kKeyLeftShift) shift = 0;
        return 0;
    }
    if (message.type != kMsgKeyDown) return 0;
    const std::uint32_t key = message.param;
    std::size_t length = std::strlen(text);
    if (key == kKeyLeftShift) {
        shift = 1;
    } else if (key == kKeyBackspace) {
        // Backspace is tested before the length limit, so a full field can still be shortened. On
        // empty text it does nothing but still counts as handled.
        if (length > 0) text[length - 1] = 0;
    } else if (length < static_cast<std::size_t>(kMaxFieldText) && KeyAllowed(key)) {
        char c = 0;
        // Only letters, colon, backslash and full stop can be typed. Other keys leave c at 0 and
        // add nothing; a semicolon without shift is one of them. The 26 letter codes must be
        // consecutive from kKeyA for this range test and offset to work.
        if (key >= kKeyA && key < kKeyA + 26)
            c = static_cast<char>(key + 60);
        else if (key == kKeySemicolon && shift)
            c = ':';
        else if (key == kKeyBackslash)
            c = '\\';
        else if (key == kKeyFullStop)
            c = '.';
        if (c != 0) {
            // The length was checked against kMaxFieldText above, which must stay below kTextSize
            // so that the new character and its terminator both fit.
            text[length++] = c;
            text[length] = 0;
        }
    }
    // Every key down is the field's while it has the highlight.
    return 1;
}

CInstText::CInstText(std::int32_t itemId, CPoint position, CInstallScreen* owner,
                     const char* initialText)
    : CInstItem(kInstText, itemId, 0, owner, initialText), textPosition(position) {}

void CInstText::Draw(const CRect&) {
    if (shown && text[0] != 0)
        PrintText(text, kTextBox, textPosition.x, textPosition.y, kTextFont, kTextColour);
}

// ---- the screen window ------------------------------------------------------------------------

void* CInstallScreen::operator new(std::size_t size) {
    return MemNew(size);
}

void CInstallScreen::operator delete(void* pointer) {
    MemDelete(pointer);
}

CInstallScreen::CInstallScreen() = default;

// Items may already be gone by the time DeleteItems runs here. It empties the list as it works, so
// a second call finds nothing and no item is deleted twice.
CInstallScreen::~CInstallScreen() {
    if (IsOpen()) Close();
    DeleteItems();
    if (m_handler.Queue()) m_handler.Queue()->DetachHandler(&m_handler);
}

void CInstallScreen::Setup() {
    m_surfaceWanted = true;
    m_surfaceSize = CPoint(kScreenWidth, kScreenHeight);
    if (g_pMasterInputQueue) g_pMasterInputQueue->AttachHandler(&m_handler, 0);
    m_region.width = kScreenWidth;
    m_region.height = kScreenHeight;
    m_region.Enable(1);
    AttachRegion(&m_region);
}

// The list takes ownership of the item; DeleteItems frees it. The screen number given to the
// item's constructor is overwritten here with the one being built.
void CInstallScreen::Append(CInstItem* item) {
    item->screen = m_buildScreen;
    m_items.push_back(item);
}

// The order matters: the constructor creates the menu entry that PlaceMenuItem then moves. The
// item count comes last and is one past the newest index, so a button at index 3 makes it 4.
// Indexes run on across screens and are not reused here.
void CInstallScreen::AddButton(std::int32_t id, std::int32_t picture,
                               std::int32_t highlightedPicture, std::int32_t up, std::int32_t down,
                               std::int32_t left, std::int32_t right, std::int32_t x,
                               std::int32_t y, std::int32_t z, std::int32_t hideOthers) {
    if (cdebug) *cdebug << "CInstEditButton (pButton)" << id << "\n";
    const std::int32_t index = m_nextMenuIndex++;
    auto* button = new CInstEditButton(index, id, picture, highlightedPicture, this, up, down, left,
                                       right, hideOthers);
    PlaceMenuItem(index, x, y, z);
    Append(button);
    AttachRegion(&button->region);
    SetMenuItemCount(m_nextMenuIndex);
}

void CInstallScreen::AddEditField(std::int32_t id, const CRect& rect, const char* text,
                                  std::int32_t up, std::int32_t down, std::int32_t left,
                                  std::int32_t right) {
    auto* field = new CInstEditField(id, rect, this, text);
    field->up = up;
    field->down = down;
    field->left = left;
    field->right = right;
    Append(field);
    AttachRegion(&field->region);
    // A field needs its own handler for typing. It stays attached while the field is hidden, and
    // the field's highlighted flag decides whether it takes a key.
    if (g_pMasterInputQueue) g_pMasterInputQueue->AttachHandler(&field->handler, 0);
}

void CInstallScreen::AddText(std::int32_t id, CPoint position, const char* text) {
    Append(new CInstText(id, position, this, text));
}

// Sets where the highlight starts on the screen being built. The id is not looked up until the
// screen is shown, so the item may be added afterwards.
void CInstallScreen::SetDefaultItem(std::int32_t item) {
    if (m_buildScreen < kRememberedScreens) m_remembered[m_buildScreen] = item;
}

// Makes a bare item with an empty rectangle and attaches neither region nor handler, so it takes
// no mouse or keys. Kinds other than text and edit field give false, though the build screen has
// been changed by then.
bool CInstallScreen::AddItem(std::uint8_t kind, std::int32_t id, std::uint8_t screen,
                             const char* text) {
    BeginScreen(screen);
    CInstItem* item = nullptr;
    if (kind == kInstText)
        item = ::new (::operator new(sizeof(CInstText))) CInstText(id, CPoint(0, 0), this, text);
    else if (kind == kInstEditField)
        item = ::new (::operator new(sizeof(CInstEditField)))
            CInstEditField(id, CRect(0, 0, 0, 0), this, text);
    else
        return false;
    // Marks memory taken with the global operator new, so that DeleteItems releases it the same
    // way and skips Detach.
    item->placeless = true;
    Append(item);
    return true;
}

CInstItem* CInstallScreen::FindItem(std::int32_t id, std::uint8_t kind, std::uint8_t screen) {
    for (CInstItem* item : m_items)
        if (item->id == id && item->kind == kind && item->screen == screen) return item;
    return nullptr;
}

// Ignores the kind and returns the item added first, so ids should be unique within a screen:
// highlight messages and arrow links find their target through this. The same id on another screen
// does no harm.
CInstItem* CInstallScreen::FindItemById(std::int32_t id, std::uint8_t screen) {
    for (CInstItem* item : m_items)
        if (item->id == id && item->screen == screen) return item;
    return nullptr;
}

void CInstallScreen::SetItemText(std::int32_t id, std::uint8_t screen, const char* text) {
    if (CInstItem* item = FindItem(id, kInstText, screen)) item->SetText(text);
}

std::int32_t CInstallScreen::StartButtonPictureChange(std::int32_t id, std::int32_t delay,
                                                      std::int32_t spins, std::int32_t picture,
                                                      std::int32_t highlightedPicture,
                                                      std::int32_t switchStep) {
    // The cast holds because FindItem matches only items of kind kInstButton. The result is 1 if
    // the change was started and 0 if the button is not on the current screen or is still
    // spinning.
    auto* button = static_cast<CInstEditButton*>(FindItem(id, kInstButton, m_currentScreen));
    if (button == nullptr) return 0;
    const std::int32_t index = button->menuIndex;
    if (index < 0 || index >= kMaxMenuItems || g_MenuTables.current[index].spinning) return 0;
    StartMenuPictureChange(index, delay, spins, picture, highlightedPicture, switchStep);
    return 1;
}

std::int32_t CInstallScreen::RememberedItem(std::uint8_t screen) const {
    return screen < kRememberedScreens ? m_remembered[screen] : -1;
}

// Null when the screen is outside the remembered range, has no remembered id, or no longer holds
// that item. Callers may index m_remembered with the current screen once this has returned an
// item.
CInstItem* CInstallScreen::Remembered() {
    const std::int32_t id = RememberedItem(m_currentScreen);
    return id < 0 ? nullptr : FindItemById(id, m_currentScreen);
}

// One list holds the items of all screens, so showing one screen also means hiding the rest;
// otherwise their mouse regions would stay active. m_currentScreen is set first because Remembered
// reads it.
void CInstallScreen::ShowScreen(std::uint8_t screen) {
    m_currentScreen = screen;
    for (CInstItem* item : m_items) {
        if (item->screen == screen)
            item->Show();
        else
            item->Hide();
    }
    CInstItem* remembered = Remembered();
    if (remembered && remembered->kind == kInstButton)
        SetMenuHighlight(static_cast<CInstEditButton*>(remembered)->menuIndex);
}

// At most one item keeps the flag, and null clears it everywhere. Losing it is also what stops an
// edit field from taking keys.
void CInstallScreen::HighlightItem(CInstItem* item) {
    for (CInstItem* other : m_items)
        if (other != item) other->highlighted = 0;
    if (item == nullptr) return;
    item->highlighted = 1;
    item->OnHighlight();
}

// Leaves the highlight flags and the remembered id alone, so a later ShowScreen can bring the
// screen back with its choice intact.
void CInstallScreen::HideOtherItems(CInstItem* item) {
    for (CInstItem* other : m_items)
        if (other != item) other->Hide();
}

void CInstallScreen::DrawItems(const CRect& argument) {
    for (CInstItem* item : m_items)
        item->Draw(argument);
}

void CInstallScreen::DeleteItems() {
    std::vector<CInstItem*> items;
    // The list is emptied before the first item goes, so code reached from Detach or a destructor
    // cannot find a half-deleted item in it.
    items.swap(m_items);
    for (CInstItem* item : items) {
        if (item->placeless) {
            // The counterpart of AddItem: destructor and release are separate because the object
            // was built by placement new in globally allocated memory.
            item->~CInstItem();
            ::operator delete(item);
            continue;
        }
        item->Detach();
        delete item;
    }
}

void CInstallScreen::SetPointerAnimation(bool on) {
    m_pointerAnimation = on;
    if (on)
        m_pointerFrame = 0;
    else if (g_pPointer)
        g_pPointer->SetImage(kInstPointerArrow);
}

// Reading the click also clears it, so each is acted on once; -1 means none is waiting. Only the
// latest is kept, so two clicks between calls give the second.
std::int32_t CInstallScreen::TakeClickedItem() {
    const std::int32_t id = m_clickedItem;
    m_clickedItem = -1;
    return id;
}

void CInstallScreen::OnCreated() {
    SetPointerAnimation(true);
}

void CInstallScreen::OnClose() {
    // Comes before the base class closes the window, since each item's Detach still calls back
    // into this screen to remove its region.
    DeleteItems();
    if (g_pPointer) {
        g_pPointer->Enable(0);
        g_pPointer->SetImage(0);
    }
    CMovieWindow::OnClose();
}

void CInstallScreen::DrawMovieFrame(const CRect& argument) {
    if (m_pointerAnimation && g_pPointer) {
        // The frame is shown before the counter moves on, so a restarted animation begins with
        // kInstPointerBusy itself and returns to it after kInstPointerFrames draws. The pointer
        // therefore moves at the rate of the movie frames.
        g_pPointer->SetImage(kInstPointerBusy + static_cast<std::uint32_t>(m_pointerFrame));
        m_pointerFrame = (m_pointerFrame + 1) % kInstPointerFrames;
    }
    if (CRawSurface* s = Surface()) s->dirty.Reset();
    DrawOTag(g_OrderingTable);
    RenderScene(0);
    DrawItems(argument);
}

// Sends the item's id rather than its address, so a message that outlives the item is harmless:
// the receiver looks the id up again. The channel carries the item's place in the list and the
// handled field carries the mouse button. Without an input queue nothing is sent.
void CInstallScreen::PostFor(std::uint16_t type, const CInstItem& item, std::int32_t button) {
    if (g_pMasterInputQueue == nullptr) return;
    const auto place = std::find(m_items.begin(), m_items.end(), &item) - m_items.begin();
    CMessage m;
    m.type = type;
    m.time = plat::timeGetTime();
    m.param = static_cast<std::uint32_t>(item.id);
    m.channel = static_cast<std::uint32_t>(place);
    m.handled = static_cast<std::uint32_t>(button);
    g_pMasterInputQueue->Post(m);
}

// Treats a path field and the button beside it as one choice, whichever was pointed at. Field 20
// gives the pair 1 and 20, and so does button 1; 2 and 21 pair likewise. Other items are
// remembered and highlighted alone.
void CInstallScreen::HighlightRequest(CInstItem& item) {
    const std::uint8_t s = m_currentScreen;
    const bool button = item.kind == kInstButton;
    const bool field = item.kind == kInstEditField;
    std::int32_t pairButton = -1;
    std::int32_t pairField = -1;
    if (button && (item.id == kSourceButton || item.id == kDestinationButton)) {
        pairButton = item.id;
        pairField = item.id == kSourceButton ? kSourceField : kDestinationField;
    } else if (field && (item.id == kSourceField || item.id == kDestinationField)) {
        pairButton = item.id == kSourceField ? kSourceButton : kDestinationButton;
        pairField = item.id;
    }
    if (pairButton < 0) {
        if (s < kRememberedScreens) m_remembered[s] = item.id;
        HighlightItem(&item);
        return;
    }
    // The button keeps its highlighted picture while its field takes the keys.
    if (CInstItem* b = FindItem(pairButton, kInstButton, s)) {
        if (s < kRememberedScreens) m_remembered[s] = pairButton;
        HighlightItem(b);
    }
    // The field must come second: each HighlightItem call clears the flag on the others, so the
    // last one gets the keys. The field's OnHighlight leaves the menu highlight alone, so the
    // button stays lit.
    if (CInstItem* f = FindItem(pairField, kInstEditField, s)) HighlightItem(f);
}

// Works from the remembered item, not from the highlighted flag; a screen without one passes on
// every key, Escape included. Returning 1 keeps the key from other handlers.
int CInstallScreen::HandleKey(std::uint32_t key) {
    CInstItem* remembered = Remembered();
    if (remembered == nullptr) return 0;
    const std::uint8_t s = m_currentScreen;
    switch (key) {
    case kKeyUp:
    case kKeyDown:
    case kKeyLeft:
    case kKeyRight: {
        const std::int32_t link = remembered->Link(key);
        if (link == -1) return 1;
        CInstItem* target = FindItemById(link, s);
        if (target && target->shown) {
            // Updated at once rather than when the posted highlight arrives, so a second arrow key
            // read before then starts from the new item. A hidden or absent target leaves the
            // choice where it was.
            m_remembered[s] = link;
            PostFor(kMsgInstHighlight, *target, 0);
        }
        return 1;
    }
    case kKeyEnter:
        if (remembered->shown) PostFor(kMsgInstClick, *remembered, 0);
        return 1;
    // Acts as a click on the screen's back button, wherever the highlight was. A screen without
    // that button leaves the key to others.
    case kKeyEscape: {
        CInstItem* back = FindItem(kBackButton, kInstButton, s);
        if (back == nullptr) return 0;
        m_remembered[s] = kBackButton;
        HighlightItem(back);
        PostFor(kMsgInstClick, *back, 0);
        return 1;
    }
    default:
        return 0;
    }
}

int CInstallScreen::HandleMessage(CMessage& message) {
    switch (message.type) {
    case kMsgKeyDown:
        // Only a shown screen that remembers an item takes keys.
        if (m_currentScreen >= kRememberedScreens) return 0;
        return HandleKey(message.param);
    case kMsgInstHighlight: {
        // A highlight posted before the screen was taken down can still arrive; it is used up here
        // without a lookup. One for an item that is not on the current screen is dropped in the
        // same way.
        if (m_currentScreen == kNoInstScreen) return 1;
        if (CInstItem* item =
                FindItemById(static_cast<std::int32_t>(message.param), m_currentScreen))
            HighlightRequest(*item);
        return 1;
    }
    case kMsgInstClick:
        // The click is only stored; the installer's own code collects it with TakeClickedItem,
        // outside the message handling.
        m_clickedItem = static_cast<std::int32_t>(message.param);
        return 1;
    default:
        return 0;
    }
}
