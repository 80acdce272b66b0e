// The installer's screen window: one 320x240 movie window that draws the installer's 3-D scene
// and holds the items of all six screens in one list - picture buttons standing in the scene as
// menu items, text-entry fields and text lines. Only the current screen's items are shown. The
// window turns pointer and key input into two installer messages, highlight request and click,
// keeps per screen the item that has the keyboard's attention, and remembers the last click
// for the installer, which takes it once a frame.
#pragma once

#include <cstdint>
#include <vector>

#include "core/message_queue.h"
#include "core/mouse_region.h"
#include "core/point_rect.h"
#include "graphics/movie_window.h"

// Item kinds.
enum : std::uint8_t { kInstButton = 1, kInstEditField = 2, kInstText = 3 };

// The installer's own Master Input Queue messages: param the item's id, channel the item's
// place in the screen's list, the last word the mouse button (0 for keys).
constexpr std::uint16_t kMsgInstHighlight = 11;
constexpr std::uint16_t kMsgInstClick = 12;

// No screen shown.
constexpr std::uint8_t kNoInstScreen = 255;
// Screens that remember an item.
constexpr int kRememberedScreens = 10;
// The longest text an edit field takes: with a trailing "\" and "FILES.SCP" the folder still
// fits the installer's 256-byte paths.
constexpr int kMaxFieldText = 245;

// The pointer images of the screen window: the arrow, and the busy animation's 16 frames.
constexpr std::uint32_t kInstPointerArrow = 0x50001;
constexpr std::uint32_t kInstPointerBusy = 0x50004;
constexpr std::int32_t kInstPointerFrames = 16;

class CInstallScreen;

class CInstItem : public CHandleNode {
public:
    static constexpr int kTextSize = 272;

    CInstItem(std::uint8_t itemKind, std::int32_t itemId, std::uint8_t onScreen,
              CInstallScreen* owner, const char* initialText);
    ~CInstItem() override = default;

    virtual void Draw(const CRect& /*argument*/) {}
    // Takes the item's parts out of the window and the queue before it goes.
    virtual void Detach() {}
    virtual void Show() {}
    virtual void Hide() {}
    virtual void OnHighlight() {}

    void SetText(const char* newText);
    std::int32_t Link(std::uint32_t key) const;

    std::uint8_t kind = 0;
    std::int32_t id = 0;
    std::uint8_t screen = 0;
    std::int32_t highlighted = 0;
    std::int32_t pressed = 0;
    std::int32_t shift = 0;
    char text[kTextSize] = {};
    std::int32_t shown = 0;
    std::int32_t hideOthers = 0;
    // Made by AddItem: in the program's own memory, not the library's, with no part in the
    // window or the queue.
    bool placeless = false;
    std::int32_t up = -1, down = -1, left = -1, right = -1;

    CInstallScreen* Owner() const { return m_screen; }

protected:
    CInstallScreen* m_screen;
};

// Button down (left or its double click) asks for the highlight and marks the press; the
// release that follows clicks; entering asks for the highlight.
class CInstItemRegion : public CMouseRegion {
public:
    explicit CInstItemRegion(CInstItem& item) : m_item(item) {}
    // The rectangle {width, height, x, y} in the window's input coordinates.
    void Place(const CRect& rect);
    void ButtonDown(CPoint point, std::int32_t button) override;
    void Click(CPoint point, std::int32_t button) override;
    void Enter() override;

private:
    CInstItem& m_item;
};

class CInstEditButton : public CInstItem {
public:
    CInstEditButton(std::int32_t index, std::int32_t itemId, std::int32_t picture,
                    std::int32_t highlightedPicture, CInstallScreen* owner, std::int32_t linkUp,
                    std::int32_t linkDown, std::int32_t linkLeft, std::int32_t linkRight,
                    std::int32_t hides);
    void Detach() override;
    // Projects the button's model to its screen rectangle and takes the pointer there.
    void Show() override;
    void Hide() override;
    void OnHighlight() override;

    CInstItemRegion region;
    std::int32_t menuIndex = 0;
    CPoint pictureSize; // x the width, y the height
};

class CInstEditField : public CInstItem {
public:
    CInstEditField(std::int32_t itemId, const CRect& rect, CInstallScreen* owner,
                   const char* initialText);
    void Detach() override;
    void Show() override;
    void Hide() override;
    void OnHighlight() override;
    // Prints the text with a blinking "_" while highlighted.
    void Draw(const CRect& argument) override;
    // Refuses a "\" right after a "\".
    virtual bool KeyAllowed(std::uint32_t key) const;
    // A key message, taken only while the field is highlighted.
    int HandleKey(CMessage& message);

    class Handler : public CMessageHandler {
    public:
        explicit Handler(CInstEditField& field) : m_field(field) {}
        int HandleMessage(CMessage& message) override { return m_field.HandleKey(message); }

    private:
        CInstEditField& m_field;
    };

    Handler handler{*this};
    CInstItemRegion region;
    CPoint textPosition;
    std::int32_t cursorVisible = 0;
    std::uint32_t blinkTime = 0;
};

class CInstText : public CInstItem {
public:
    CInstText(std::int32_t itemId, CPoint position, CInstallScreen* owner, const char* initialText);
    void Show() override { shown = 1; }
    void Hide() override { shown = 0; }
    void Draw(const CRect& argument) override;

    CPoint textPosition;
};

class CInstallScreen : public CMovieWindow {
public:
    static constexpr std::uint32_t kFlags = 0x80000801;

    // Windows live in library memory.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CInstallScreen();
    ~CInstallScreen() override;

    // The surface's size, the message handler in the Master Input Queue at priority 0 and the
    // window's own mouse region in its input region.
    void Setup();

    // The builders: each item goes on the screen being built.
    void BeginScreen(std::uint8_t screen) { m_buildScreen = screen; }
    void AddButton(std::int32_t id, std::int32_t picture, std::int32_t highlightedPicture,
                   std::int32_t up, std::int32_t down, std::int32_t left, std::int32_t right,
                   std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t hideOthers);
    // rect {width, height, x, y}.
    void AddEditField(std::int32_t id, const CRect& rect, const char* text, std::int32_t up,
                      std::int32_t down, std::int32_t left, std::int32_t right);
    void AddText(std::int32_t id, CPoint position, const char* text);
    // The remembered item of the screen being built.
    void SetDefaultItem(std::int32_t item);
    // A text or edit field without a place on the screen, outside the library's memory (the
    // copy engine's own tests build their screens so, over library heaps that may go first);
    // false for another kind.
    bool AddItem(std::uint8_t kind, std::int32_t id, std::uint8_t screen, const char* text);

    // The item of that id, kind and screen, or null.
    CInstItem* FindItem(std::int32_t id, std::uint8_t kind, std::uint8_t screen);
    // The item of that id on the screen, of any kind, or null.
    CInstItem* FindItemById(std::int32_t id, std::uint8_t screen);
    // Copies the text (cut to the item's room) into that screen's text item, if there is one.
    void SetItemText(std::int32_t id, std::uint8_t screen, const char* text);
    // Starts the picture change of the current screen's button: 1 when it exists, does not
    // spin and the change was started.
    std::int32_t StartButtonPictureChange(std::int32_t id, std::int32_t delay, std::int32_t spins,
                                          std::int32_t picture, std::int32_t highlightedPicture,
                                          std::int32_t switchStep);

    void ShowScreen(std::uint8_t screen);
    void HighlightItem(CInstItem* item);
    void HideOtherItems(CInstItem* item);
    void DrawItems(const CRect& argument);
    void DeleteItems();
    void SetPointerAnimation(bool on);

    // The last clicked item's id (-1 none), cleared by the taking.
    std::int32_t TakeClickedItem();
    std::uint8_t CurrentScreen() const { return m_currentScreen; }
    // The remembered item of a screen, -1 none.
    std::int32_t RememberedItem(std::uint8_t screen) const;
    std::int32_t PointerFrame() const { return m_pointerFrame; }
    const std::vector<CInstItem*>& Items() const { return m_items; }

    // ---- the window ----
    std::uint32_t GetFlags() override { return kFlags; }
    int GetMenu(std::uint32_t&, CMenuCommand**&) override { return 0; }
    void OnCreated() override;
    void OnClose() override;
    // One frame: the pointer, the ordering table, the scene and the items.
    void DrawMovieFrame(const CRect& argument) override;

    // The keys, the highlight requests and the clicks.
    int HandleMessage(CMessage& message);
    // Posts a message of the installer's for the item.
    void PostFor(std::uint16_t type, const CInstItem& item, std::int32_t button);

private:
    class Handler : public CMessageHandler {
    public:
        explicit Handler(CInstallScreen& screen) : m_screen(screen) {}
        int HandleMessage(CMessage& message) override { return m_screen.HandleMessage(message); }

    private:
        CInstallScreen& m_screen;
    };

    void Append(CInstItem* item);
    int HandleKey(std::uint32_t key);
    // The highlight request of an item: the buttons beside the fields and the fields
    // highlight as a pair.
    void HighlightRequest(CInstItem& item);
    CInstItem* Remembered();

    Handler m_handler{*this};
    CMouseRegion m_region;
    std::vector<CInstItem*> m_items;
    bool m_surfaceWanted = false;
    CPoint m_surfaceSize;
    std::uint8_t m_currentScreen = kNoInstScreen;
    std::uint8_t m_buildScreen = 0;
    std::int32_t m_clickedItem = -1;
    std::int32_t m_remembered[kRememberedScreens] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t m_nextMenuIndex = 0;
    bool m_pointerAnimation = false;
    std::int32_t m_pointerFrame = 0;
};
