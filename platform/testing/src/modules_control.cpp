// The test control surface over the module table.
#include "modules.h"
#include "plat/testing/modules.h"

namespace plat::testing {

FakeModule::FakeModule(std::string fileName,
                       std::vector<std::pair<std::string, FARPROC>> entryPoints)
    : fileName_(std::move(fileName)) {
    detail::RegisterModule(fileName_, std::move(entryPoints));
}

FakeModule::~FakeModule() {
    detail::UnregisterModule(fileName_);
}

int ModuleLoadCount(const std::string& fileName) {
    return detail::ModuleLoadCount(fileName);
}

} // namespace plat::testing
