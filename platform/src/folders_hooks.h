// Internal switch of the per-user data folder that the test control surface sets.
#pragma once

#include <optional>
#include <string>

namespace plat::detail {

// While set, UserDataFolder answers this folder whatever the environment says.
void SetDataFolderOverride(std::optional<std::string> folder);

} // namespace plat::detail
