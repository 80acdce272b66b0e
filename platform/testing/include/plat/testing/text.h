// Fonts for tests: the fonts alive.
#pragma once

namespace plat::testing {

// Fonts made and not yet deleted (not the stock font).
int LiveFonts();

} // namespace plat::testing
