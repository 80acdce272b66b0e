// The table of modules that LoadLibraryA can load. A device stand-in registers its module
// here with its entry points; tests register their own for a while.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plat/module.h"

namespace plat::detail {

using ModuleExports = std::vector<std::pair<std::string, FARPROC>>;

// Makes a module loadable under its file name (compared without case, ".DLL" added when it
// has no extension). Registering a name again replaces its entry points.
void RegisterModule(const std::string& fileName, ModuleExports exports);
// The module can no longer be loaded; loads still held become invalid.
void UnregisterModule(const std::string& fileName);
// How many loads of the module are held (0 when it is not loaded or not there).
int ModuleLoadCount(const std::string& fileName);

} // namespace plat::detail
