// The installer's six screens: their buttons, entry fields and text lines, and the item each
// screen highlights first. The screens are built in the order 0, 1, 4, 2, 3, 5, so the twelve
// buttons take the menu items 0 to 11 in that order.
#pragma once

#include <cstdint>

class CInstallScreen;

// The order in which the screens are built.
constexpr std::uint8_t kInstallScreenOrder[6] = {0, 1, 4, 2, 3, 5};

// Builds one screen's items on the window; the busy pointer runs on the copying screen (1)
// only, so after the whole set it is off.
void BuildInstallScreen(CInstallScreen& window, std::uint8_t screen);
// Builds all six in their order.
void BuildInstallScreens(CInstallScreen& window);
