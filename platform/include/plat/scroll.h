// A window's own scroll bars: their range and position, and the codes of the WM_VSCROLL
// messages that the user's use of a bar sends.
#pragma once

#include "plat/window.h"

namespace plat {

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;

// WM_VSCROLL: the low word of wParam; with SB_THUMBPOSITION and SB_THUMBTRACK the high word is
// where the thumb was let go or is being dragged.
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

// A window's bar shows while its range is not empty (max above min) and is hidden while it
// is; showing or hiding it takes its width (SM_CXVSCROLL) from the client area or gives it
// back, with WM_SIZE. The position is kept inside the range. A window's bars start with the
// range 0 to 0 at position 0. Fail for a window that does not exist or a bar other than
// SB_HORZ and SB_VERT.
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
// Answers the position before (0 on failure).
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);

} // namespace plat
