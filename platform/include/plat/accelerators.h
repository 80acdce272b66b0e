// Keyboard accelerators: tables that turn key presses into WM_COMMAND messages.
#pragma once

#include "plat/window.h"

namespace plat {

struct HACCEL__;
using HACCEL = HACCEL__*;

// Entries name a virtual key (FVIRTKEY; entries by character are not offered) and the
// Shift, Ctrl and Alt keys that must be held with it.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

// A table of copies of the entries; null without entries or when an entry is not FVIRTKEY.
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// When the message is a key press (WM_KEYDOWN or WM_SYSKEYDOWN) of an entry's key, with
// exactly the entry's Shift, Ctrl and Alt held as the keyboard holds them now, sends the
// window WM_COMMAND (low word: the entry's command, high word 1) and answers 1; else 0.
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg);

} // namespace plat
