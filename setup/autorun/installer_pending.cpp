// The installer the Install button opens in the central area. Replaced by the installer's 3D
// screens: until then it finishes at its first step and leaves nothing behind.
#include "autorun/installer_session.h"

namespace {

class CPendingInstaller : public CInstallerSession {
public:
    std::int32_t Step() override { return 1; }
    void Shutdown() override {}
};

} // namespace

CInstallerSession* CreateInstaller(COptionStore&, CMEM*) {
    return new CPendingInstaller;
}
