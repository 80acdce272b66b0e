// Whether the system's DirectX is older than the one on the CD, and the DirectX set-up run
// from the CD's DSETUP.DLL. The DirectX-up-to-date flag is declared with the autorun window.
#pragma once

#include <string>

class CAutorunWindow;

// The CD's DirectX\DDRAW.DLL beside the autorun: the CD's drive and the autorun's folder
// joined without a separator ("D:SETUP\DirectX\DDRAW.DLL", "D:.\DirectX\DDRAW.DLL" in the
// root), relative to the drive's current folder, which is its root at a start from the CD.
// Empty without the CD.
std::string CdDirectDrawFile();

// The system's DirectDraw against the CD's (DirectX\DDRAW.DLL in the autorun's folder, see
// BuildCdPaths): sets g_directXUpToDate and answers it. A system without DirectDraw is out of
// date; without the CD, or a CD without DirectX, it counts as up to date.
bool TestDirectXVersion();

// Runs DirectXSetupA of DSETUP.DLL with no window, no root path and the autorun's flags.
// `starting` (given `context`) runs just before the set-up, once the library and its entry
// point were found. DirectX then counts as up to date, whatever the set-up answered (the answer
// goes to cerr). False, with a line on cerr and DirectX left as it was, when the library or its
// entry point is missing.
bool RunDirectXSetupLibrary(void (*starting)(void* context), void* context);

// The DirectX button's set-up for the window (may be null): the film stops and the DirectX cue
// plays before the set-up runs, and after it the idle countdown starts again.
bool RunDirectXSetupFromCd(CAutorunWindow* window);
