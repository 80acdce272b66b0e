// The test control surface over the user's shared desktop.
#include "plat/testing/desktop.h"

#include "desktop.h"

namespace plat::testing {

void LeaveUserDesktop() {
    detail::LeaveDesktop();
}

HWND FrontWindow() {
    return detail::FrontDesktopWindow();
}

} // namespace plat::testing
