// The about box: the program's "AboutBox" dialog with its version block's values, the version
// line and the system information (system version, builds, memory, drawing times, sound
// driver).
#pragma once

#include <cstdint>

#include "plat/user.h"

// The dialog's controls that the procedure fills.
constexpr int kAboutCompanyName = 1024;
constexpr int kAboutVersionLine = 1026;
constexpr int kAboutLastValue = 1028;
constexpr int kAboutSystemInfo = 283;

// Registers the "AboutBox" dialog template and the program's version block (at start, beside
// the menus).
void RegisterAboutBox();

// The dialog procedure: WM_INITDIALOG fills the dialog; WM_COMMAND with IDOK or IDCANCEL ends
// it with 1 and deletes its font; nothing else is handled.
plat::INT_PTR AboutBoxProc(plat::HWND dialog, plat::UINT message, plat::WPARAM wParam,
                           plat::LPARAM lParam);

// Centres the window over its owner (the screen without one), then moves it back inside the
// screen (HORZRES x VERTRES of its device) where it would stick out on the right or at the
// bottom, and to 0 where the position would be negative. Size and Z order stay.
void CentreWindowOnOwner(plat::HWND window, plat::HWND owner);

// The system information text (a static buffer, rewritten by each call).
const char* BuildSystemInfoText();
