// The keys of the real keyboard as the window system knows them: virtual key, the PC
// keyboard's scan code and whether the key sends the extended prefix.
#pragma once

#include <SDL.h>

#include "plat/types.h"

namespace plat::detail {

struct KeyCode {
    UINT virtualKey = 0; // 0: a key the window system does not know
    UINT scanCode = 0;
    bool extended = false;
};

KeyCode KeyOfScancode(SDL_Scancode scancode);

} // namespace plat::detail
