// The folders of the Windows installation that programs ask the system for.
#pragma once

#include "plat/types.h"

namespace plat {

// The system folder, "C:\WINDOWS\SYSTEM": copies it with its terminating zero when it fits
// and answers its length; otherwise copies nothing and answers the size it needs.
UINT GetSystemDirectoryA(char* buffer, UINT size);
// The Windows folder, "C:\WINDOWS", in the same way.
UINT GetWindowsDirectoryA(char* buffer, UINT size);

} // namespace plat
