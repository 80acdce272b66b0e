// The versions of the display modules the platform offers, as the files of the system folder
// show them: in the version table, and on a real run's own C: drive as stub files that carry
// a version record, so that programs that read or copy those files see what a machine with
// the modules shows.
#pragma once

namespace plat::detail {

// The module's version answers for the system folder's file while the module is offered.
void GiveSystemModuleVersion(const char* module, bool offered);
// On the default drive table of a real run: the stubs are written where missing while the
// display modules are offered, and the platform's own stubs removed while they are not.
void PlaceDisplayModuleStubs(bool offered);

} // namespace plat::detail
