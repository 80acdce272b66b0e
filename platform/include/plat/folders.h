// The per-user data folder: where the programs keep what they share on this machine (the
// registry store).
#pragma once

#include <string>

namespace plat {

// The host folder, which need not exist yet: the environment variable KALV_DATA_DIR when it
// is set and not empty, else $XDG_DATA_HOME/kalvenor, else ~/.local/share/kalvenor. Read
// afresh at every call.
std::string UserDataFolder();

} // namespace plat
