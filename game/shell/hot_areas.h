// Hot areas: pointer-sensitive rectangles on the game window that pass the library's pointer
// events on, as small event numbers, to the callback the current mode installed; the lists a
// processor keeps them in; and the shell's operations that reach the current processor's list
// through the game window.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/mouse_region.h"
#include "core/point_rect.h"

class CMEM;

// The event numbers the callbacks get.
constexpr std::int32_t kAreaEnter = 1;
constexpr std::int32_t kAreaLeave = 2;
constexpr std::int32_t kAreaMove = 3;
constexpr std::int32_t kAreaLeftDown = 4;
constexpr std::int32_t kAreaLeftClick = 5;
constexpr std::int32_t kAreaReleasedOutside = 6;
constexpr std::int32_t kAreaRightDown = 7;
constexpr std::int32_t kAreaRightClick = 8;

// The callbacks of the front end's and of the game's areas; none while null. The front end
// installs the first, the talk menus the second.
using FrontendAreaCallbackFn = void (*)(std::int32_t event, std::uint8_t item, CPoint point);
using GameAreaCallbackFn = void (*)(std::int32_t event, std::int32_t value, std::uint32_t data);
extern FrontendAreaCallbackFn g_pFrontendAreaCallback;
extern GameAreaCallbackFn g_pGameAreaCallback;

// A screen rectangle with a second rectangle, an owning window and an image; its pointer events
// do nothing. The game view carries one.
class CScreenArea : public CMouseRegion {
public:
    CScreenArea() = default;
    void ButtonDown(CPoint, std::int32_t) override {}
    void Click(CPoint, std::int32_t) override {}
    void ReleasedOutside(CPoint, std::int32_t) override {}
    void Enter() override {}
    std::int32_t Leave() override { return 0; }
    void Move(CPoint) override {}

    CRect second;
    CMEM* window = nullptr;
    CMEM* image = nullptr;
    std::uint8_t flag = 0;
};

// What both kinds of area share: the owning window, which they leave when they go.
class CHotArea : public CMouseRegion {
public:
    // Enabled over the rectangle (unzoomed client pixels), following pointer moves.
    CHotArea(const CRect& rect, CMEM* owner);
    // Disabled, and out of the window's input region when the window is open.
    ~CHotArea() override;

    CMEM* window = nullptr;
};

class CFrontendHotArea : public CHotArea {
public:
    CFrontendHotArea(const CRect& rect, CMEM* owner, std::int32_t itemValue, std::uint8_t itemId)
        : CHotArea(rect, owner), value(itemValue), item(itemId) {}

    void ButtonDown(CPoint point, std::int32_t button) override;
    void Click(CPoint point, std::int32_t button) override;
    void ReleasedOutside(CPoint point, std::int32_t button) override;
    void Enter() override;
    std::int32_t Leave() override;
    void Move(CPoint point) override;

    std::int32_t value = 0;
    std::uint8_t item = 0;

private:
    void Report(std::int32_t event, CPoint point) const;
};

class CGameHotArea : public CHotArea {
public:
    CGameHotArea(const CRect& rect, CMEM* owner, std::int32_t itemValue, std::uint32_t itemData,
                 std::uintptr_t ownerKey)
        : CHotArea(rect, owner), value(itemValue), data(itemData), key(ownerKey) {}
    ~CGameHotArea() override;

    void ButtonDown(CPoint point, std::int32_t button) override;
    void Enter() override;

    std::int32_t value = 0;
    std::uint32_t data = 0;
    std::uintptr_t key = 0;
    // Set while the callback runs; an area removed meanwhile is only marked remove-pending and
    // reports nothing more until the list's next update deletes it.
    std::int32_t busy = 0;
    std::int32_t removePending = 0;

private:
    void Report(std::int32_t event);

    // Cleared when the area is deleted by its own callback.
    bool* m_alive = nullptr;
};

// A list node with its area inside.
class CFrontendHotAreaNode : public CHandleNode {
public:
    template <typename... Args> explicit CFrontendHotAreaNode(Args... args) : area(args...) {}
    CFrontendHotArea area;
};
class CGameHotAreaNode : public CHandleNode {
public:
    template <typename... Args> explicit CGameHotAreaNode(Args... args) : area(args...) {}
    CGameHotArea area;
};

// The hot areas of one mode, in the order they were added. Its processor makes it at Start
// and deletes it, with every area in it, at Stop.
class CHotAreaList {
public:
    CHotAreaList() = default;
    ~CHotAreaList();
    CHotAreaList(const CHotAreaList&) = delete;
    CHotAreaList& operator=(const CHotAreaList&) = delete;

    CHandleList nodes;
    std::uint16_t count = 0;
};

// The list operations behind the processors' hot-area operations (inside a processor's own
// operation of the same name, call them as ::AddGameArea and so on).
// A front-end area on the game window, attached to its input region and appended: its index.
std::int32_t AddFrontendArea(CHotAreaList& list, const CRect& rect, std::int32_t value,
                             std::uint8_t item);
// The same for a game area.
std::int32_t AddGameArea(CHotAreaList& list, const CRect& rect, std::int32_t value,
                         std::uint32_t data, std::uintptr_t owner);
// Deletes the area at the index (0 the first): 1, or 0 when the index is not below the count.
std::int32_t RemoveArea(CHotAreaList& list, std::int32_t index);
// Deletes every game area of the owner key at once, or marks it when its callback runs: 1.
std::int32_t RemoveAreaFor(CHotAreaList& list, std::uintptr_t owner);
// Deletes every area: 1.
std::int32_t ClearAreas(CHotAreaList& list);
// Once a game frame: deletes the areas marked remove-pending; 1.
std::int32_t UpdateAreas(CHotAreaList& list);
// The area at the index, or null.
CMouseRegion* HotAreaAt(const CHotAreaList& list, std::int32_t index);

// ---- the shell's operations, through the game window's forwarders ----

// Whether game areas, or front-end areas, were added through the operations below.
extern std::int32_t g_GameHotAreasAdded;
extern std::int32_t g_FrontendHotAreasAdded;

// A game area on the current processor's list (the talk menus pass the menu item as the
// value): its index, or -1 without a window or processor.
std::int32_t AddMenuHotArea(const CRect& rect, std::int32_t value, std::uint32_t data,
                            std::uintptr_t owner);
// The game areas of the owner key, when game areas were added; else 0.
std::int32_t RemoveMenuHotArea(std::uintptr_t owner);
// A front-end area on the current processor's list: its index, or -1.
std::int32_t AddFrontendMenuHotArea(const CRect& rect, std::int32_t value, std::uint8_t item);
// Clears the front-end areas, when some were added; else 0.
std::int32_t ClearFrontendMenuHotAreas();
// The millisecond clock, for the front end's sliders.
std::uint32_t HotAreaTicks();
