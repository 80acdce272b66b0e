// The front end's menu engine: the item tables of the current and the previous screen, their
// builders, highlighting, the pad and pointer inputs and the accessors the screens use. Every
// item is a model standing in space with its own coordinate frame and draw slot.
#pragma once

#include <cstdint>

struct CoordFrame;
struct CRect;

// Room in each item table: 29 items and the end mark.
constexpr int kMenuTableSize = 30;
constexpr int kMaxMenuItems = kMenuTableSize - 1;

// Slider positions, their step on a left or right input, and the distance from an end within
// which a step snaps onto it.
constexpr std::int32_t kMenuSliderMin = -900;
constexpr std::int32_t kMenuSliderMax = 900;
constexpr std::int32_t kMenuSliderStep = 20;
constexpr std::int32_t kMenuSliderSnap = 880;

enum MenuItemKind : std::int32_t {
    kMenuEnd = -1,
    kMenuButton = 0,
    kMenuSlider = 1,
    kMenuSpinner = 2,
    kMenuToggle = 3,
};

enum MenuInputCode : std::int32_t {
    kMenuUp = 0,
    kMenuDown = 1,
    kMenuLeft = 2,
    kMenuRight = 3,
    kMenuSelect = 4,
    kMenuBack = 5,
};

// The item flag of a spinning item, and the spin word's angle and turning-up bit.
constexpr std::int32_t kItemSpins = 1;
constexpr std::int32_t kSpinAngleMask = 0xFFF;
constexpr std::int32_t kSpinTurningUp = 0x1000;
constexpr std::int32_t kSpinStep = 256;

using MenuAction = void (*)();

struct MenuItem {
    std::int32_t kind = kMenuEnd;
    std::int32_t highlighted = 0;
    CoordFrame* frame = nullptr;
    std::int32_t slot = -1;
    std::int32_t image = 0;
    std::int32_t highlightImage = 0;
    std::int32_t up = -1;
    std::int32_t down = -1;
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::int32_t* value = nullptr;
    CoordFrame* markerFrame = nullptr;
    std::int32_t markerSlot = -1;
    std::int32_t secondImage = 0;
    std::int32_t secondHighlightImage = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t spin = 0;
    std::int32_t flags = 0;
    // The picture change: frames to wait, spin steps still owed, the pictures taken at the
    // switch step, the steps made since the change began, and 1 while the item turns.
    std::int32_t delay = 0;
    std::int32_t stepCount = 0;
    std::int32_t newImage = 0;
    std::int32_t newHighlightImage = 0;
    std::int32_t switchStep = 0;
    std::int32_t stepCounter = 0;
    std::int32_t spinning = 0;
    MenuAction back = nullptr;
    MenuAction select = nullptr;
};

// The two item tables and the highlight.
struct MenuTables {
    MenuItem current[kMenuTableSize];
    MenuItem previous[kMenuTableSize];
    std::int32_t count = 0;         // the current screen's items
    std::int32_t previousCount = 0; // the previous screen's
    std::int32_t highlighted = 0;
    std::uint32_t activityTick = 0; // GetTickCount of the last menu activity
    std::int32_t offsetX = 0, offsetY = 0, offsetZ = 0;
};
extern MenuTables g_MenuTables;

// What the engine asks of the program around it; the front end installs these. Every hook may
// be null.
struct MenuHooks {
    // The hot areas of the current screen.
    void (*clearHotAreas)() = nullptr;
    void (*addHotArea)(const CRect& rect, std::int32_t item) = nullptr;
    // The pad layout screen's next and previous layout, chosen by a spinner.
    void (*nextLayout)() = nullptr;
    void (*previousLayout)() = nullptr;
    // Run once a frame after the pad input (the option screens refresh their items).
    void (*afterPadInput)() = nullptr;
    // Draws the open save panel's models into the visible list.
    void (*drawPanel)() = nullptr;
    // Plays a menu sound in place of the sample bank, when set.
    void (*playSound)(std::int32_t sample, std::int32_t left, std::int32_t right) = nullptr;
    // One turn of a wait for data: polls the program; false once the wait must end (the
    // window was closed).
    bool (*waitTurn)() = nullptr;
};
extern MenuHooks g_MenuHooks;

// The effects-volume slider (-900..900) that the menu sounds follow; null plays them at 0.
extern std::int32_t* g_MenuEffectsSlider;
// Set while the key-binding screen waits for a key: the pad input pauses.
extern std::int32_t g_MenuWaitingForKey;

// ---- building a screen: each writes the end mark into the next entry ----

void AddMenuButton(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                   std::int32_t up, std::int32_t down, std::int32_t left, std::int32_t right,
                   MenuAction back, MenuAction select);
void AddMenuSpinner(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                    std::int32_t up, std::int32_t down, std::int32_t left, std::int32_t right,
                    MenuAction back, MenuAction select);
void AddMenuSlider(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                   std::int32_t markerImage, std::int32_t markerHighlightImage, std::int32_t up,
                   std::int32_t down, std::int32_t* value, MenuAction back, MenuAction select);
// The first two images show while the value is not 0, the other two while it is 0.
void AddMenuToggle(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                   std::int32_t image0, std::int32_t highlightImage0, std::int32_t up,
                   std::int32_t down, std::int32_t* value, MenuAction back, MenuAction select);
// Turns an existing entry into a button, keeping its frame and slot.
void ReplaceMenuButton(std::int32_t index, std::int32_t image, std::int32_t highlightImage,
                       std::int32_t up, std::int32_t down, std::int32_t left, std::int32_t right,
                       MenuAction back, MenuAction select);

// Keeps the current screen as the previous one when the counts differ; answers the count.
// Frames and slots that no entry of either table holds any more are released.
std::int32_t SavePreviousMenu();
void SetMenuItemCount(std::int32_t count);
std::int32_t GetMenuItemCount();      // the previous screen's
std::int32_t GetBuiltMenuItemCount(); // the current screen's
// Answers the item highlighted before; -1 only records the activity.
std::int32_t SetMenuHighlight(std::int32_t index);
void PlaceMenuItem(std::int32_t index, std::int32_t x, std::int32_t y, std::int32_t z);
// Sets the spin flag and gives the item's draw slot the build's spin step.
void SetItemSpin(std::int32_t index);
// The entry of either table whose draw slot this is, or null.
MenuItem* MenuItemOfSlot(std::int32_t slot);
void SetMenuOffset(std::int32_t x, std::int32_t y, std::int32_t z);
// Releases the frames and slots of every item of both tables and empties them.
void ReleaseMenuItems();

// ---- accessors ----

std::int32_t GetHighlightedItem();
std::int32_t GetMenuItemID(std::int32_t index);
std::int32_t GetPrevItemID(std::int32_t index);
std::int32_t GetSliderID(std::int32_t index);
std::int32_t GetMarkerID(std::int32_t index);
std::int32_t GetPrevSliderID(std::int32_t index);
std::int32_t GetPrevMarkerID(std::int32_t index);
void SetHighlightedSliderValue(std::int32_t index, std::int32_t value);
std::int32_t GetSliderValue(std::int32_t index);
bool IsButton(std::int32_t index);
bool IsSlider(std::int32_t index);
bool IsToggle(std::int32_t index);
bool IsPrevSlider(std::int32_t index);
std::int32_t SliderFromValue(std::int32_t value, std::int32_t low, std::int32_t high);
std::int32_t ValueFromSlider(std::int32_t position, std::int32_t low, std::int32_t high);

// ---- input ----

// 0 up, 1 down, 2 left, 3 right, 4 select, 5 back, on the highlighted item.
void MenuInput(std::int32_t input);
// Once a frame: the pad's pressed and held bits as inputs.
void MenuPadInput();
// A pointer event on an item's hot area: 1 enter, 4 left button down, 7 right button down.
// `pointX` is the pointer's x; `rect` the item's screen rectangle.
void MenuPointerInput(std::int32_t event, std::int32_t item, std::int32_t pointX,
                      const CRect& rect);
// The screen rectangle of a current item's model, as its hot area has it.
CRect MenuItemScreenRect(std::int32_t index);
// The menu sound volume: 2 x effects slider + 1800, at least 0.
std::int32_t MenuSoundVolume();

// The pad bits the menus read.
constexpr std::uint32_t kPadMenuUp = 0x1000;
constexpr std::uint32_t kPadMenuDown = 0x4000;
constexpr std::uint32_t kPadMenuLeft = 0x8000;
constexpr std::uint32_t kPadMenuRight = 0x2000;
constexpr std::uint32_t kPadMenuSelect = 0x40;
constexpr std::uint32_t kPadMenuBack = 0x80;
