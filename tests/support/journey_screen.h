// The X server's side of a journey on a display (journey.h's JourneyScreen): keys and the mouse
// through the X server's test extension, pictures read from the screen.
#pragma once

#include <memory>

#include "support/journey.h"

namespace kalv::test {

// The display that DISPLAY names; null, with a test failure, when there is none or it has no
// test extension.
std::shared_ptr<JourneyScreen> OpenJourneyScreen();

} // namespace kalv::test
