// The user's shared desktop for tests: leaving it again, so that each test joins afresh, and
// which window is at its front.
#pragma once

#include "plat/types.h"

namespace plat::testing {

// Leaves the desktop joined with plat::JoinUserDesktop: this process's listing and mailbox
// are removed and the other programs' windows are no longer seen.
void LeaveUserDesktop();

// The window at the front of the user's desktop: the front window of the program, this one
// included, that last activated a window or was raised by another program; null when none did.
HWND FrontWindow();

} // namespace plat::testing
