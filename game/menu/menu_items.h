// The front end's menu engine: the item tables of the current and the previous screen, their
// builders, highlighting and the accessors the screens use. Every item is a model standing in
// space with its own coordinate frame and draw slot.
#pragma once

#include <cstdint>

struct CoordFrame;

namespace kalv::menu {

// Room in each item table: 29 items and the end mark.
constexpr int kMenuTableSize = 30;
constexpr int kMaxMenuItems = kMenuTableSize - 1;

// Slider positions and their step on a left or right input.
constexpr std::int32_t kSliderMin = -900;
constexpr std::int32_t kSliderMax = 900;
constexpr std::int32_t kSliderStep = 20;
// A slider this close to its end snaps onto it.
constexpr std::int32_t kSliderSnap = 880;

enum MenuItemKind : std::int32_t {
    kMenuEnd = -1,
    kMenuButton = 0,
    kMenuSlider = 1,
    kMenuSpinner = 2,
    kMenuToggle = 3,
};

// The item flag bit of a spinning item.
constexpr std::int32_t kItemSpins = 1;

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
    MenuAction back = nullptr;
    MenuAction select = nullptr;
};

} // namespace kalv::menu
