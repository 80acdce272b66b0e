// The test control surface over the module table.
#include "modules.h"
#include "plat/testing/modules.h"
#include "program_info.h"

namespace plat::testing {

// Puts fake modules, a program path and memory figures in place of the real ones for the life of
// an object. Each constructor hands its values to the internal layer, and each destructor takes
// them out again.
FakeModule::FakeModule(std::string fileName,
                       std::vector<std::pair<std::string, FARPROC>> entryPoints)
    : fileName_(std::move(fileName)) {
    // The member is passed because the parameter has already been moved from. The name is kept so
    // that the destructor can unregister the same module.
    detail::RegisterModule(fileName_, std::move(entryPoints));
}

FakeModule::~FakeModule() {
    detail::UnregisterModule(fileName_);
}

int ModuleLoadCount(const std::string& fileName) {
    return detail::ModuleLoadCount(fileName);
}

} // namespace plat::testing

namespace plat::testing {

ProgramFileOverride::ProgramFileOverride(std::string hostPath) {
    detail::SetProgramFileOverride(std::move(hostPath));
}
ProgramFileOverride::~ProgramFileOverride() {
    // This removes the override altogether: an outer override does not come back when an inner one
    // ends.
    detail::SetProgramFileOverride(std::nullopt);
}

HostMemoryOverride::HostMemoryOverride(const HostMemoryFigures& figures) {
    detail::SetHostMemoryOverride(detail::HostMemory{figures.totalPhysical,
                                                     figures.availablePhysical, figures.totalSwap,
                                                     figures.availableSwap, figures.processUsed});
}
HostMemoryOverride::~HostMemoryOverride() {
    detail::SetHostMemoryOverride(std::nullopt);
}

} // namespace plat::testing

namespace plat::testing {

void ClearProgramVersion() {
    detail::ClearProgramVersion();
}

} // namespace plat::testing
