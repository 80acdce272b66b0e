// The DirectX set-up library, DSETUP.DLL, which installs DirectX from a CD's folder. The
// platform offers it as a module (plat/module.h) where a CD is: from the first load on when
// the drive table has a CD-ROM drive, or when the environment variable KALV_TEST_DSETUP_RESULT
// (for tests) is set. Its DirectXSetupA does nothing to the machine and answers success, or
// the decimal result that KALV_TEST_DSETUP_RESULT gives; as a set-up with its own window does,
// it tells the user how it ended in a message box (captioned "DirectX Setup"): that DirectX is
// installed and there is nothing to set up, or the error.
#pragma once

#include "plat/types.h"

namespace plat {

// The entry point "DirectXSetupA": the window that owns the set-up's messages, the folder
// that holds the DirectX files and the DSETUP_ flags; 0 (DSETUPERR_SUCCESS) or a positive
// value on success, a negative error otherwise.
using LPDIRECTXSETUPA = int (*)(HWND window, const char* rootPath, DWORD flags);

constexpr int DSETUPERR_SUCCESS = 0;
constexpr int DSETUPERR_BADWINDOWSVERSION = -1;
constexpr int DSETUPERR_SOURCEFILENOTFOUND = -2;
constexpr int DSETUPERR_NOCOPY = -5;
constexpr int DSETUPERR_OUTOFDISKSPACE = -6;
constexpr int DSETUPERR_CANTFINDINF = -7;
constexpr int DSETUPERR_CANTFINDDIR = -8;
constexpr int DSETUPERR_INTERNAL = -9;
constexpr int DSETUPERR_UNKNOWNOS = -11;
constexpr int DSETUPERR_USERHITCANCEL = -12;

constexpr DWORD DSETUP_DDRAW = 0x00000001;
constexpr DWORD DSETUP_DSOUND = 0x00000002;
constexpr DWORD DSETUP_DPLAY = 0x00000004;
constexpr DWORD DSETUP_DDRAWDRV = 0x00000008;
constexpr DWORD DSETUP_DSOUNDDRV = 0x00000010;
constexpr DWORD DSETUP_DPLAYSP = 0x00000020;
constexpr DWORD DSETUP_DVIDEO = 0x00000040;
constexpr DWORD DSETUP_D3D = 0x00000200;
constexpr DWORD DSETUP_DINPUT = 0x00000800;
constexpr DWORD DSETUP_REINSTALL = 0x00000080;

} // namespace plat
