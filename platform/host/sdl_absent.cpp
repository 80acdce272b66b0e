// The SDL host where the build found no SDL2: it cannot start.
#include "host_backend.h"

namespace plat::detail {

std::unique_ptr<HostBackend> MakeSdlHost(std::string& error) {
    error = "this build has no SDL2";
    return nullptr;
}

bool SdlHostBuilt() {
    return false;
}

void WakeHostWait() {}

} // namespace plat::detail
