// Turning a Windows-style path of the program into a path on the host.
#pragma once

#include <string>

namespace plat::detail {

// Backslashes become separators; a path without a drive is taken relative to the host's
// working folder. Answers false when the path names a drive that the host does not have.
bool HostPathFor(const char* path, std::string& hostPath);

} // namespace plat::detail
