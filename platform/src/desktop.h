// Internal side of the user's shared desktop (plat/desktop.h): the other processes' windows
// for the window functions, and the serving of this process's own listing and mailbox.
//
// None of these may be called with the window system's mutex held: they read and write files
// and take that mutex themselves.
#pragma once

#include <string>

#include "plat/window.h"

namespace plat::detail {

// Whether the handle names a window of another process (it may have gone meanwhile).
bool IsForeignWindow(HWND window);

// The front-most window of the other processes on the desktop; null when there is none or
// this process has not joined.
HWND FirstForeignWindow();
// The foreign window after this one; null after the last one or when it is gone.
HWND ForeignWindowAfter(HWND window);

// A foreign window's class name and title as its process listed them; false when it is gone.
bool ForeignWindowText(HWND window, std::string& className, std::string& title);

// Posts WM_USER to a foreign window, or asks its process to bring it to the front. False when
// the window or its process is gone or the mailbox is full (last error set).
bool PostToForeignWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool RaiseForeignWindow(HWND window);

// Whether this process has joined the desktop.
bool DesktopJoined();
// On a thread that takes messages: lists this process's top-level windows again when they
// changed, and delivers what other processes sent (WM_USER into the window's queue; a raise
// request on the window's own thread). Answers whether anything was delivered.
bool ServeDesktop();
// Whether a letter waits in this process's mailbox (it is not taken).
bool DesktopLetterWaiting();
// Lists the windows again now when they changed (after a top-level window came or went).
void PublishDesktopWindows();

// This process comes in front of the user's other programs (its window was activated, or
// another program raised it). Not with the window system's mutex held.
void NoteFrontTaken();
// For tests: the first window of the program that last came to the front, this one's own
// included; null when none did or this process has not joined.
HWND FrontDesktopWindow();
// For tests: leaves the desktop (this process's files are removed).
void LeaveDesktop();

} // namespace plat::detail
